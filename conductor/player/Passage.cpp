/*
 * Reads a bar range in one pass: a shared index moves over digits, an optional dash and more
 * digits, and the text is accepted only if the index stops at its end.
 */
#include "conductor/player/Passage.h"

#include <cctype>
#include <cstddef>

namespace {

// A whole number of digits alone, from `at`; `at` moves past it.
std::optional<int> readBar(const std::string& text, std::size_t& at) {
    const std::size_t start = at;
    long long value = 0;
    // Stopping once the value reaches 1000000 keeps it from overflowing, however many digits
    // follow.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 &&
           value < 1000000) {
        value = value * 10 + (text[at++] - '0');
    }
    if (at == start || value >= 1000000) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<Passage> Passage::parse(const std::string& bars) {
    std::size_t at = 0;
    const std::optional<int> first = readBar(bars, at);
    if (!first) {
        return std::nullopt;
    }
    Passage passage;
    passage.first = *first;
    passage.last = *first;
    if (at < bars.size() && bars[at] == '-') {
        ++at;
        if (at == bars.size()) {
            passage.last = kToTheEnd;
            return passage;
        }
        const std::optional<int> last = readBar(bars, at);
        if (!last || *last < *first) {
            return std::nullopt;
        }
        passage.last = *last;
    }
    // Refuses leftovers: "17x" stops at the x, "17-32-" at the second dash.
    if (at != bars.size()) {
        return std::nullopt;
    }
    return passage;
}
