#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/MidiFile.h"

// When each tick of a MIDI file sounds, through all of its tempo changes, and the time
// signatures in force. Tempo and time-signature events count wherever they stand, in any track.
// Without a tempo event a file plays at 120 bpm, without a time signature in 4/4. An SMPTE
// division fixes the length of a tick: tempo events then only say how long the quarter notes of
// the bars are (the one at the start, for the whole file).
class MidiTempoMap {
  public:
    static constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;

    struct TimeSignature {
        std::uint32_t tick;
        int numerator;
        int denominator;
    };

    explicit MidiTempoMap(const MidiFile& file);

    // Milliseconds from the start of the file to the tick (which may fall between ticks).
    double milliseconds(double tick) const;
    double getTicksPerQuarter() const { return ticksPerQuarter; }
    // The time signatures in time order, the first one at tick 0.
    const std::vector<TimeSignature>& getTimeSignatures() const { return signatures; }

  private:
    struct Segment {
        double tick;
        double startMs;
        double msPerTick;
    };

    void addTempos(const MidiFile& file);
    void addTimeSignatures(const MidiFile& file);

    double ticksPerQuarter = 0;
    std::vector<Segment> segments;
    std::vector<TimeSignature> signatures;
};
