#pragma once

#include <string>

class ScoreOutline;

// Whatever follows the conducted beat besides the synthesizer (a Link session, a MIDI clock,
// JACK's transport) and whatever shows the performance (the live view, OSC) hears of it through
// this, and the player knows nothing more of it. Each call happens in the main-loop pass where
// the player does what it tells, so a lead takes "now", on its own clock, as the moment it
// happened. Starts, beats and stops are what every lead follows; the rest is told to those that
// show the performance, and is nothing to the others.
class Lead {
  public:
    // Where playback stands, as the player counts it.
    struct Position {
        // Beats of the open file passed since it was opened, skipped ones included.
        int fileBeat = 0;
        // The measure the player last printed; 0 before the file's first Measure event.
        int measure = 0;
    };

    // One beat that the player passes: a strike released it, or the clock did.
    struct Beat {
        Position position;
        // Milliseconds the beat that starts now is expected to last at the tempo led; 0 while
        // no tempo is known yet (the first strike after a start only takes its reference).
        double msPerBeat = 0;
        // A strike of the baton released it, rather than the clock of the no-baton or clock mode.
        bool struck = false;
        // Follow mode passed it at its predicted time, the strike not yet come.
        bool predicted = false;
        // The bar, from 1, and the beat in it, from 1, as the measures passed count them.
        int bar = 1;
        int beatInBar = 1;
    };

    // A strike of either stick as the player took it.
    struct Strike {
        int stick = 1;
        int velocity = 0;
        // It released a beat or moved the tempo; a bounce, a strike while nothing waits for one
        // or any strike of stick 2 does not count.
        bool counted = false;
    };

    // Both sticks as the baton's last position reports placed them (0-127 each).
    struct Sticks {
        int x[2] = {0, 0};
        int y[2] = {0, 0};
        int z[2] = {0, 0};
        bool down[2] = {false, false};
    };

    enum class PlayerState { Stopped, Playing, WaitingForStrike, Holding, ByClock };
    // The word for the state that whatever shows it says.
    static const char* stateName(PlayerState state) {
        switch (state) {
            case PlayerState::Playing:
                return "playing";
            case PlayerState::WaitingForStrike:
                return "waiting";
            case PlayerState::Holding:
                return "holding";
            case PlayerState::ByClock:
                return "clock";
            default:
                return "stopped";
        }
    }

    // What leads the loudness (a Dynamics) and the value it leads with; 64 plays as written.
    struct Loudness {
        int dynamics = 0;
        int value = 64;
    };

    // What else follows the beat, for those that show it.
    struct Rig {
        bool link = false;
        int linkPeers = 0;
        double linkBpm = 0;
        bool clock = false;
        bool transport = false;

        bool operator!=(const Rig& other) const {
            return link != other.link || linkPeers != other.linkPeers || linkBpm != other.linkBpm ||
                   clock != other.clock || transport != other.transport;
        }
    };

    Lead() = default;
    Lead(const Lead&) = delete;
    Lead& operator=(const Lead&) = delete;
    virtual ~Lead() = default;

    // Playback starts at a position: a fresh score at its top, the rest of one after a stop, or
    // the start measure once the notes before it have been skipped. Its first beat comes next.
    virtual void started(const Position& at) = 0;
    virtual void beat(const Beat& beat) = 0;
    // Playback stopped: the b key, the end of a score, the end of the program.
    virtual void stopped() = 0;

    // A score starts, or the one opened with s takes over: its name and its outline, valid for
    // the call only. Comes before its start.
    virtual void pieceStarted(const std::string& /*name*/, const ScoreOutline& /*outline*/) {}
    virtual void strike(const Strike& /*strike*/) {}
    // At the rate of the position reports.
    virtual void sticks(const Sticks& /*sticks*/) {}
    // Each change, and the state at the first pass.
    virtual void playerState(PlayerState /*state*/) {}
    virtual void loudness(const Loudness& /*loudness*/) {}
    virtual void rig(const Rig& /*rig*/) {}
};
