#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

// Turns a Standard MIDI File into a score the conductor plays.
//
// A Beat at every beat of the time signature in force (its denominator's note, or the unit
// given), a Measure before the first Beat of every bar. A score tick is one fixed number of
// milliseconds; every time of the file goes through the tempo map to milliseconds and then to
// the nearest tick, from the start of the file, so no rounding adds up. The first TempoSet
// plays the written tempo; later tempo changes are carried as more or fewer ticks a beat.
// Each MIDI channel c becomes track c + 1 on that channel, its velocities added to nothing.
// Notes become single notes, paired first in, first out per channel and key; programs,
// controllers (sustain included) and pitch bend follow on their own channels. A marker or cue
// point "hold" or "fermata" becomes a Hold, where follow mode waits at the next Beat. The score
// ends where the file does, at its last End of Track, silence after the last note included.
class MidiToScore {
  public:
    struct Options {
        // The beat in quarter notes (2: a half note, 1.5: a dotted quarter); 0: the time
        // signature's denominator.
        double beatQuarters = 0;
        // The length of a score tick; 0: the whole number nearest to a 48th of the first beat.
        int tickMs = 0;
    };
    static constexpr int kMaxTickMs = 4095;

    explicit MidiToScore(const Options& options) : options(options) {}

    // False with a message when the file cannot become a score. One file per converter.
    bool convert(const MidiFile& file, std::vector<std::uint8_t>& score);
    const std::string& getError() const { return error; }

    int getTickMs() const { return tickMs; }
    // How far the largest move of an event onto the tick grid went.
    double getLargestShiftMs() const { return largestShiftMs; }
    // What the score cannot carry, counted by its kind.
    const std::map<std::string, int>& getDropped() const { return dropped; }

  private:
    class BeatGrid;
    struct Position {
        double tick;
        std::size_t track;
        std::size_t index;
    };

    int defaultTickMs(const MidiTempoMap& tempoMap) const;
    double beatTicks(const MidiTempoMap& tempoMap, const MidiTempoMap::TimeSignature& sig) const;
    void addPrelude(const MidiFile& file);
    bool addEvents(const MidiFile& file, const MidiTempoMap& tempoMap, BeatGrid& grid,
                   double endTick);
    bool addEnd(BeatGrid& grid, const MidiTempoMap& tempoMap, double endTick);
    bool addBeats(BeatGrid& grid, const MidiTempoMap& tempoMap, double tick, double endTick);
    // The place on the tick grid of the events that follow.
    void moveTo(double tick, const MidiTempoMap& tempoMap);
    void add(int type, std::initializer_list<int> data);
    void addEvent(const MidiFile::Event& event);
    void addChannelMessage(const MidiFile::Event& event);
    bool isHoldMarker(const MidiFile::Event& event) const;
    void endOpenNotes();
    void drop(const std::string& kind) { ++dropped[kind]; }

    Options options;
    std::string error;
    int tickMs = 0;
    double largestShiftMs = 0;
    std::map<std::string, int> dropped;
    std::vector<std::uint8_t>* out = nullptr;
    const MidiFile* file = nullptr;
    int beats = 0;
    long long lastScoreTick = 0;
    long long now = 0;
    double nowMs = 0;
    // Notes sounding, per channel and key.
    int openNotes[16][128] = {};
};
