/*
 * Precomputes, from a parsed MIDI file, a list of constant-tempo segments and a list of time
 * signatures. The constructor does all the work; metaEvents merges the tracks into tick order, and
 * addTempos gives each segment the time at which it starts. It calls milliseconds on the segments
 * built so far, so they have to be appended in tick order. Later lookups only read.
 */
#include "toolkit/MidiTempoMap.h"

#include <algorithm>
#include <map>

namespace {

// The events of one meta type in every track, by tick; at one tick the last one read counts.
std::map<std::uint32_t, std::string> metaEvents(const MidiFile& file, int type) {
    std::map<std::uint32_t, std::string> events;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.status == MidiFile::kMeta && event.metaType == type) {
                events[event.tick] = file.payload(event);
            }
        }
    }
    return events;
}

std::uint32_t microsecondsPerQuarter(const std::string& bytes) {
    // Too short a payload yields 0, which addTempos discards like a written tempo of zero, so the
    // tempo before it stays in force.
    if (bytes.size() < 3) {
        return 0;
    }
    // The bytes go through uint8_t because a signed char would spread its sign bit over the higher
    // ones. 07 A1 20 gives 500000.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[0]) << 16 |
                                      static_cast<std::uint8_t>(bytes[1]) << 8 |
                                      static_cast<std::uint8_t>(bytes[2]));
}

}  // namespace

MidiTempoMap::MidiTempoMap(const MidiFile& file) {
    addTempos(file);
    addTimeSignatures(file);
}

void MidiTempoMap::addTempos(const MidiFile& file) {
    std::map<std::uint32_t, std::uint32_t> tempos;
    for (const auto& [tick, bytes] : metaEvents(file, MidiFile::kTempo)) {
        if (microsecondsPerQuarter(bytes) != 0) {
            tempos[tick] = microsecondsPerQuarter(bytes);
        }
    }
    const auto atStart = tempos.find(0);
    const std::uint32_t first =
        atStart == tempos.end() ? kDefaultMicrosecondsPerQuarter : atStart->second;
    if (file.isSmpte()) {
        // At 25 frames of 40 ticks there are 1000 ticks a second, so a tick lasts 1 ms and a
        // quarter of 500000 microseconds spans 500 ticks.
        const double msPerTick =
            1000.0 / (file.getSmpteFramesPerSecond() * file.getSmpteTicksPerFrame());
        ticksPerQuarter = first / 1000.0 / msPerTick;
        segments.push_back({0, 0, msPerTick});
        return;
    }
    ticksPerQuarter = file.getTicksPerQuarter();
    segments.push_back({0, 0, first / 1000.0 / ticksPerQuarter});
    for (const auto& [tick, tempo] : tempos) {
        if (tick != 0) {
            // The start time is worked out before the push, while the last segment is still the
            // one leading up to this tick. With 480 ticks a quarter at the default tempo, a change
            // at tick 960 starts at 1000 ms; if it sets 250000, tick 1440 falls at 1250 ms.
            segments.push_back(
                {static_cast<double>(tick), milliseconds(tick), tempo / 1000.0 / ticksPerQuarter});
        }
    }
}

void MidiTempoMap::addTimeSignatures(const MidiFile& file) {
    signatures.push_back({0, 4, 4});
    for (const auto& [tick, bytes] : metaEvents(file, MidiFile::kTimeSignature)) {
        const int numerator = bytes.size() >= 2 ? static_cast<std::uint8_t>(bytes[0]) : 0;
        const int power = bytes.size() >= 2 ? static_cast<std::uint8_t>(bytes[1]) : 0;
        // Beyond a 64th note, or no beats at all: not a time signature anyone wrote.
        if (numerator == 0 || power > 6) {
            continue;
        }
        // The map holds a tick only once and in order, so at tick 0 the list contains just the 4/4
        // default, which the file's own signature replaces.
        if (tick == 0) {
            signatures.pop_back();
        }
        // The file stores the denominator as a power of two: bytes 6 and 3 mean 6/8.
        signatures.push_back({tick, numerator, 1 << power});
    }
}

double MidiTempoMap::milliseconds(double tick) const {
    // Finds the first segment starting after the tick; the one before it applies, so a tick
    // exactly on a change belongs to the new tempo. A negative tick has none before it and is
    // extrapolated from the first segment.
    auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                  [](double t, const Segment& s) { return t < s.tick; });
    const Segment& segment = *(after == segments.begin() ? after : after - 1);
    return segment.startMs + (tick - segment.tick) * segment.msPerTick;
}
