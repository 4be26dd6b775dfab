/*
 * Collects the samples of each figure and prints them as fixed-width rows under one header, in the
 * order they were added.
 */
#include "bench/ResultTable.h"

#include <cstdio>

void ResultTable::add(const std::string& figure, const std::string& unit, const Samples& samples,
                      const std::string& note) {
    rows.push_back({figure, unit, samples, note});
}

void ResultTable::print() const {
    std::printf("%-44s %-5s %9s %9s %9s %6s  %s\n", "figure", "unit", "median", "p99", "max", "n",
                "note");
    for (const Row& row : rows) {
        // A figure without samples keeps its row, since its note may carry the result; dashes
        // stand where the quantiles would read as a measured 0.000.
        if (row.samples.empty()) {
            std::printf("%-44s %-5s %9s %9s %9s %6d  %s\n", row.figure.c_str(), row.unit.c_str(),
                        "-", "-", "-", 0, row.note.c_str());
            continue;
        }
        std::printf("%-44s %-5s %9.3f %9.3f %9.3f %6zu  %s\n", row.figure.c_str(), row.unit.c_str(),
                    row.samples.median(), row.samples.percentile99(), row.samples.maximum(),
                    row.samples.size(), row.note.c_str());
    }
    std::fflush(stdout);
}
