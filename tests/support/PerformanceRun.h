#pragma once

#include <filesystem>
#include <map>
#include <utility>

#include "tests/support/Samples.h"

namespace testsupport {

// Follow mode beside the default mode (on exact timing) on music people played: the recorded
// piano performances (../shared/data/performances beside the repository, or
// $KOVEX_PERFORMANCES), each piece's score converted as conductor converts a MIDI file, struck
// at the pianist's beats exactly, with 20 ms SD of jitter, and with that jitter and one strike in
// twenty missed; and follow mode again with a rehearsal take, of the same pianist on another day
// (each beat's length scaled by 5 % SD, the whole 5 % faster or slower) or of another pianist.
// One seed a performance and a kind of strikes; every mode gets the same strikes.
//
// Each beat of the converted score, a beat of the score's list, is struck at the pianist's time
// for it. A note is meant where its score time falls between the pianist's beats around it.
class PerformanceRun {
  public:
    enum class Strikes { Exact, Jitter, Missed };
    enum class Column { Default, Follow, SameRehearsal, OtherRehearsal };
    static constexpr Strikes kStrikes[] = {Strikes::Exact, Strikes::Jitter, Strikes::Missed};
    static constexpr Column kColumns[] = {Column::Default, Column::Follow, Column::SameRehearsal,
                                          Column::OtherRehearsal};

    // The pooled figures of one column and one kind of strikes.
    struct Pool {
        Samples beats;
        Samples struckBeats;
        int early = 0;
        int late = 0;
        Samples others;
        Samples strikeToNote;
        int strikesAfterTheirBeat = 0;
        // In beats.
        Samples missedBeats;
        int skipped = 0;
        int doubled = 0;
        int soundedAtStrike = 0;
        int notes = 0;
    };

    static std::filesystem::path folder();
    // Plays every performance of the piece in the folder, its score converted with the beats
    // of its list (--beats); false when its score or beats cannot be read.
    bool playPiece(const std::filesystem::path& pieceFolder);

    const Pool& pool(Strikes strikes, Column column) { return pools[{strikes, column}]; }
    int performances() const { return performanceCount; }
    // The converted scores' beats, and how many of them the beat lists have.
    int beats() const { return beatCount; }
    int listedBeats() const { return listedCount; }
    // Each pianist's beat length over the length the tempo predictor foresaw for it, struck
    // exactly: how often a late strike looks like a missed one without a rehearsal.
    const Samples& lengthOverPrediction() const { return lengthRatios; }

  private:
    std::map<std::pair<Strikes, Column>, Pool> pools;
    Samples lengthRatios;
    int performanceCount = 0;
    int beatCount = 0;
    int listedCount = 0;
    unsigned seed = 0;
};

const char* nameOf(PerformanceRun::Strikes strikes);
const char* nameOf(PerformanceRun::Column column);

}  // namespace testsupport
