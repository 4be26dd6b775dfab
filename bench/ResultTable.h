#pragma once

#include <string>
#include <vector>

#include "tests/support/Samples.h"

// The figures of one bench run, printed as one table: median, 99th percentile and maximum of
// each, with a note that puts the figure in context (its floor, a drift, a count).
class ResultTable {
  public:
    void add(const std::string& figure, const std::string& unit, const Samples& samples,
             const std::string& note = "");
    void print() const;

  private:
    struct Row {
        std::string figure;
        std::string unit;
        Samples samples;
        std::string note;
    };
    std::vector<Row> rows;
};
