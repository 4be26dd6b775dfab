#pragma once

#include <cstddef>
#include <vector>

// A set of measurements of one figure and the order statistics the table shows.
class Samples {
  public:
    void add(double value) { values.push_back(value); }
    std::size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }

    double median() const { return quantile(0.5); }
    double percentile95() const { return quantile(0.95); }
    double percentile99() const { return quantile(0.99); }
    double maximum() const { return quantile(1.0); }
    // How many samples are greater than `limit`.
    std::size_t countAbove(double limit) const;

  private:
    // Nearest rank: the smallest sample at or above the fraction of the sorted set.
    double quantile(double fraction) const;

    std::vector<double> values;
};
