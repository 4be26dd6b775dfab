#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "conductor/score/BeatList.h"
#include "conductor/score/MeterBeats.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

// Turns a Standard MIDI File into a score the conductor plays.
//
// A Beat where a musician beats the piece (MeterBeats: the time signatures, the beat unit
// their meter calls for, pickups), or at the beats of a list; a Measure before the first Beat
// of every bar but a pickup's, so that the Measures count the bars as the printed score
// numbers them. The score starts at its first beat, so a pickup may start with silence.
// A score tick is one fixed number of milliseconds; every time of the file goes through the
// tempo map to milliseconds and then to the nearest tick, from the start, so no rounding adds
// up. The tick is the longest whole number of milliseconds, up to a 48th of the first beat,
// that puts every event within half a millisecond of its place (1 ms will always do). The first
// TempoSet plays the written tempo; later tempo changes are carried as more or fewer ticks a beat,
// so a quarter lasts as long on either side of a meter change. Each MIDI channel c becomes track c
// + 1 on that channel, its velocities added to nothing. Notes become single notes, paired first in,
// first out per channel and key; programs, controllers (sustain included) and pitch bend follow on
// their own channels. A marker or cue point "hold" or "fermata" becomes a Hold, where follow mode
// waits at the next Beat. The score ends where the file does, at its last End of Track, silence
// after the last note included.
class MidiToScore {
  public:
    struct Options {
        MeterBeats::Options meter = {};
        // The length of a score tick; 0: chosen from the music.
        int tickMs = 0;
        // For a player that cuts a strike's tempo to whole milliseconds a tick: a tick of 1 ms
        // would leave it no tempo between the written one and twice as slow, so the tick is
        // the whole number of milliseconds nearest to a 48th of the first beat, and the events
        // move onto it by up to half of it.
        bool wholeMillisecondTempo = false;
        // When not empty, the beats and bars, in place of the meter's.
        std::vector<BeatList::Beat> beatList = {};
    };
    static constexpr int kMaxTickMs = 4095;

    explicit MidiToScore(const Options& options) : options(options) {}

    // False with a message when the file cannot become a score. One file per converter.
    bool convert(const MidiFile& file, std::vector<std::uint8_t>& score);
    const std::string& getError() const { return error; }

    int getTickMs() const { return tickMs; }
    // The time in the file at which the score starts: its first beat (before the file's start
    // for a pickup that opens with part of a beat of silence).
    double getStartMs() const { return beats.empty() ? 0 : beats.front().ms; }
    // How far the largest move of an event onto the tick grid went.
    double getLargestShiftMs() const { return largestShiftMs; }
    // What the score cannot carry, counted by its kind.
    const std::map<std::string, int>& getDropped() const { return dropped; }
    // What the conversion chose, in a line: how each meter is beaten, the pickup, the bars and
    // beats, the tick and the largest move.
    std::string summary() const;

  private:
    // An event of the file: 16 bytes of the converter's beside the file's own 16.
    struct Timed {
        double ms;
        std::uint32_t track;
        std::uint32_t index;
    };

    void readTimeline(const MidiFile& file, const MidiTempoMap& tempoMap);
    const Timed* firstNote() const;
    void planBeats(const MidiTempoMap& tempoMap);
    void planListedBeats();
    int chooseTickMs() const;
    bool fits(int tick) const;
    void addPrelude(const MidiFile& file);
    void addEvents();
    void addBeats(double ms);
    // The place on the tick grid of the events that follow.
    void moveTo(double ms);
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
    // Every event of the file in time order (at one time, track by track, each in its order).
    std::vector<Timed> timeline;
    double endMs = 0;
    // The beats in milliseconds of the file; the score starts at the first.
    std::vector<BeatList::Beat> beats;
    std::vector<MeterBeats::Choice> choices;
    // The first beat's length where there is no second beat to end it.
    double firstBeatMs = 0;
    int pickupBeats = 0;
    std::size_t nextBeat = 0;
    long long lastScoreTick = 0;
    long long now = 0;
    double nowMs = 0;
    // Notes sounding, per channel and key.
    int openNotes[16][128] = {};
};
