#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

// The 22 values the baton works from, and their text form, calib.def.
struct BatonCalibration {
    static constexpr int kEntries = 22;
    static constexpr int kKeyedEntries = 10;
    static constexpr int kTableFirst = 10;
    static constexpr int kTableLast = 20;
    static constexpr int kCheckEntry = 21;

    // The baton cannot work from a table with two equal neighbours.
    bool followsTableRule() const;

    // Reads the file form, storing each entry as it is read, so a rejected file leaves the
    // entries read before the failure. True when the file is accepted.
    bool read(std::istream& in);
    void write(std::ostream& out) const;

    std::int16_t entries[kEntries] = {};
};
