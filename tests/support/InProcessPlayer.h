#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "conductor/follow/RehearsalMemory.h"
#include "conductor/player/ScorePlayer.h"
#include "tests/support/PlayerRig.h"

namespace testsupport {

// The player as conductor builds it, in this process, its synthesizer a file in a folder of its
// own that is also the working directory while it plays; the score is that folder's score0.p.
//
// Driven as the main loop drives it, so that the same strikes reach every mode to the
// microsecond and every run gives the same figures: the whole-millisecond default mode gets a
// pass every millisecond and each strike on the millisecond it falls in; exact timing and
// follow mode a pass at each of their wake times and one at each strike.
class InProcessPlayer : private PlayerRig {
  public:
    using Bytes = std::vector<std::uint8_t>;
    enum class Mode { WholeMillisecond, Exact, Follow };
    // The score's bytes as a score file, or a MIDI file the player converts as a piece.
    enum class Source { Score, MidiFile };
    struct Onset {
        double time;
        int channel;
        int key;
    };

    InProcessPlayer(const Bytes& score, Mode mode, RehearsalMemory rehearsal = {},
                    Source source = Source::Score);
    InProcessPlayer(const InProcessPlayer&) = delete;
    InProcessPlayer& operator=(const InProcessPlayer&) = delete;

    // The strikes, by the mode's passes, and then passes until `end`.
    void play(const std::vector<double>& strikes, double end);

    // What the performer does at the keyboard (m and z, say), to the player, its print unseen.
    void command(const std::function<void(ScorePlayer&)>& keys);

    const std::vector<Onset>& onsets() const { return sounded; }
    // The player's tempo, in milliseconds a tick, as each note on channel 1 sounded.
    const std::vector<double>& channelOneTempos() const { return tempos; }

  private:
    void start(Source source);
    void runUntil(int time);
    void sleepUntil(double time);
    void pass(double time);
    void collect(double time);

    Mode mode;
    double passTime = 0.0;
    std::ifstream synth;
    std::uint8_t status = 0;
    Bytes data;
    std::vector<Onset> sounded;
    std::vector<double> tempos;
};

}  // namespace testsupport
