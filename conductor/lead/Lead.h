#pragma once

// Whatever follows the conducted beat besides the synthesizer (a Link session, a MIDI clock,
// JACK's transport) hears of the player's beats, starts and stops through this, and the player
// knows nothing more of it. Each call happens in the main-loop pass where the player does what
// it tells, so a lead takes "now", on its own clock, as the moment it happened.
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
};
