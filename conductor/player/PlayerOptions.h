#pragma once

#include <optional>

#include "conductor/player/Passage.h"
#include "shell/CommandLine.h"

class ScorePlayer;

// The player's options: `--follow` (follow mode, on exact timing), `--follow-wait FRACTION` (how
// much of a beat the music runs on past a beat whose strike is late) and `--dynamics
// strike|height|dial` (what leads the loudness of the notes); for rehearsal, `--bars FIRST-LAST`
// and `--loop` (the passage played, once or round and round) and `--prepare` (a preparatory
// beat at every start).
class PlayerOptions {
  public:
    explicit PlayerOptions(CommandLine& line);

    // Sets the player up as the options ask; passTime is the main loop's time to the fraction.
    void apply(ScorePlayer& player, const double& passTime) const;

  private:
    bool follow = false;
    double waitShare;
    int dynamics;
    std::optional<Passage> passage;
    bool prepare = false;
};
