/*
 * Checks option values given as text and stores them in the conversion options. Each setter parses
 * its whole value before it touches the options, so a refused value leaves them as they were, and
 * the string returned is the message to show, empty on success. Numbers go through count, which
 * rejects with 0, so the setters can test its result directly.
 */
#include "conductor/score/ConversionChoice.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr double kLongestBeatQuarters = 64;
constexpr long kMostBeatsPerBar = 64;

// A whole number from 1 to the most, or 0.
int count(const std::string& word, long most) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // Trailing text such as the x of "4x" leaves end short of the terminator. A number too big for
    // long comes back as the nearest end of its range, which the limits refuse.
    return !word.empty() && *end == '\0' && value >= 1 && value <= most ? static_cast<int>(value)
                                                                        : 0;
}

// "N/D" with a numerator and a power-of-two denominator of a time signature.
bool isMeter(const std::string& word) {
    const std::size_t slash = word.find('/');
    if (slash == std::string::npos || count(word.substr(0, slash), 255) == 0) {
        return false;
    }
    const int denominator = count(word.substr(slash + 1), 64);
    // A power of two has a single bit set, so it shares none with the number below it: 8 & 7 is 0,
    // while 6 & 5 is 4.
    return denominator != 0 && (denominator & (denominator - 1)) == 0;
}

}  // namespace

std::string ConversionChoice::setBeat(const std::string& value, MidiToScore::Options& options) {
    char* end = nullptr;
    const double quarters = std::strtod(value.c_str(), &end);
    // Written as !(quarters > 0) so that NaN, which compares false with everything, is refused
    // too; infinity fails the upper limit.
    if (value.empty() || *end != '\0' || !(quarters > 0) || quarters > kLongestBeatQuarters) {
        return "--beat takes a length in quarter notes, such as 2 or 1.5, not " + value;
    }
    options.meter.beatQuarters = quarters;
    return "";
}

std::string ConversionChoice::setBeatsPerBar(const std::string& value,
                                             MidiToScore::Options& options) {
    const std::string refusal =
        "--beats-per-bar takes a number of beats (1 to 64) or meters "
        "with theirs, such as 6/8=6,3/8=1, not " +
        value;
    if (const int every = count(value, kMostBeatsPerBar)) {
        options.meter.beatsPerBar = every;
        return "";
    }
    std::istringstream items(value);
    // Gathered apart from the options, so that one bad item refuses the whole list. A meter named
    // twice in it takes the later number.
    std::map<std::string, int> meters;
    for (std::string item; std::getline(items, item, ',');) {
        const std::size_t equals = item.find('=');
        const int beats =
            equals == std::string::npos ? 0 : count(item.substr(equals + 1), kMostBeatsPerBar);
        if (beats == 0 || !isMeter(item.substr(0, equals))) {
            return refusal;
        }
        meters[item.substr(0, equals)] = beats;
    }
    // An empty value yields no items, so the loop has nothing to refuse and this check has to.
    if (meters.empty()) {
        return refusal;
    }
    options.meter.beatsPerMeter.insert(meters.begin(), meters.end());
    return "";
}

std::string ConversionChoice::setBeatList(const std::string& path, MidiToScore::Options& options) {
    BeatList list;
    if (!list.readFile(path)) {
        return list.getError();
    }
    options.beatList = list.getBeats();
    return "";
}

std::string ConversionChoice::setTickMs(const std::string& value, MidiToScore::Options& options) {
    const int ms = count(value, MidiToScore::kMaxTickMs);
    if (ms == 0) {
        return "--tick-ms takes whole milliseconds from 1 to 4095, not " + value;
    }
    options.tickMs = ms;
    return "";
}
