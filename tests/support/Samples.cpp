/*
 * Summarises collected figures: a quantile by nearest rank, and how many lie strictly above a
 * limit.
 */
#include "tests/support/Samples.h"

#include <algorithm>
#include <cmath>

double Samples::quantile(double fraction) const {
    if (values.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // For 5 values, fraction 0.5 gives rank 3, the third smallest; fraction 0 is raised to rank 1.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::size_t Samples::countAbove(double limit) const {
    return static_cast<std::size_t>(std::count_if(values.begin(), values.end(),
                                                  [limit](double value) { return value > limit; }));
}
