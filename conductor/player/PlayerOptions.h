#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conductor/player/Passage.h"
#include "shell/CommandLine.h"

class ScorePlayer;

// The player's options: `--follow` (follow mode, on exact timing), `--follow-wait FRACTION` (the
// least share of a beat the music waits for a late strike), `--rehearsal TAKE` (earlier takes
// follow mode learns the pieces' beats from) and `--dynamics strike|height|dial` (what leads the
// loudness of the notes); for rehearsal, `--bars FIRST-LAST` and `--loop` (the passage played,
// once or round and round) and `--prepare` (a preparatory beat at every start).
class PlayerOptions {
  public:
    explicit PlayerOptions(CommandLine& line);

    // Sets the player up as the options ask; passTime is the main loop's time to the fraction,
    // pieces the names of the scores it plays.
    void apply(ScorePlayer& player, const double& passTime,
               const std::vector<std::string>& pieces) const;

  private:
    bool follow = false;
    double waitShare;
    std::vector<std::string> takes;
    int dynamics;
    std::optional<Passage> passage;
    bool prepare = false;
};
