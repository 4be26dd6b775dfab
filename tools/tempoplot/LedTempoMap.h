#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conductor/score/Piece.h"
#include "toolkit/MidiFile.h"
#include "toolkit/Recording.h"

// A take as a sequencer wants it: every channel event of the take at the moment it sounded, on
// a grid of bars and beats whose tempo map is the tempo that was led. Each beat led is a quarter
// note, each bar as many quarters as the beats it held (a time signature where that changes, a
// marker "bar N" at each bar line, numbered as the take's measure markers number them), and the
// tempo from one beat to the next is the time between them. A pickup before the first bar line
// is a short bar of its own. Time 0 of the file is the first beat, unless notes sounded before
// it: then one bar before the first beat leads in from the first of them.
//
// A tick is never longer than a millisecond (the division is chosen from the longest beat), and
// each beat's tempo is set so that the beats add up to where they fell, so every event lies
// within half a millisecond of its time.
class LedTempoMap {
  public:
    // The piece the beats of the recording's scores `scores` were led in; every other beat is
    // a quarter note.
    struct Notation {
        const Piece* piece;
        std::vector<std::size_t> scores;
    };

    // False with a message when the take holds fewer than two beats.
    bool build(const MidiFile& take, const Recording& recording, const Notation& notation = {});
    const std::string& getError() const { return error; }
    const MidiFile& getFile() const { return file; }
    // The moment of the take that the file's start stands for, in milliseconds of the take;
    // whatever came before it is at the start.
    double getStartMs() const { return spans.empty() ? 0 : spans.front().ms; }

  private:
    struct LedBeat {
        double ms;
        int measure;
        bool barStart;
        double quarters;
        std::uint32_t tick = 0;
    };
    // From `ms` on, a tick takes `msPerTick` milliseconds, starting at `tick`.
    struct Span {
        double ms;
        double tick;
        double msPerTick;
    };
    struct Meta {
        std::uint32_t tick;
        int type;
        std::string bytes;
    };

    void readBeats(const Recording& recording, const Notation& notation);
    void placeBeats();
    double firstNoteMs(const MidiFile& take) const;
    void addTempo(std::uint32_t tick, int microsecondsPerQuarter);
    // The tempo map's track, in time order.
    void addMetaTrack();
    void addBars();
    void addTempi(double leadInFrom);
    std::uint32_t tickAt(double ms) const;
    void addEvents(const MidiFile& take);

    std::vector<LedBeat> beats;
    std::vector<Span> spans;
    std::vector<Meta> metas;
    int division = 0;
    std::uint32_t leadInTicks = 0;
    MidiFile file;
    std::string error;
};
