#pragma once

#include <optional>
#include <string>

// The bars a rehearsal plays: from `first` to `last`, once or, with `loop`, again and again. Bars
// are numbered as the score's Measure events count them (a pickup may be bar 0).
struct Passage {
    // "17-32", "17-" (to the end) or "17" (that bar alone); none for anything else, or a last
    // bar before the first.
    static std::optional<Passage> parse(const std::string& bars);

    // Whether a Measure event that starts bar `bar` lies past the passage.
    bool endsBefore(int bar) const { return last != kToTheEnd && bar > last; }

    static constexpr int kToTheEnd = -1;
    int first = 1;
    int last = kToTheEnd;
    bool loop = false;
};
