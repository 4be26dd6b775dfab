#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conductor/player/Passage.h"
#include "conductor/score/MidiToScore.h"
#include "shell/CommandLine.h"

class ScorePlayer;

// The player's options: `--follow` (follow mode, on exact timing), `--follow-wait FRACTION` (the
// least share of a beat the music waits for a late strike), `--rehearsal TAKE` (earlier takes
// follow mode learns the pieces' beats from) and `--dynamics strike|height|dial` (what leads the
// loudness of the notes); for rehearsal, `--bars FIRST-LAST` and `--loop` (the passage played,
// once or round and round) and `--prepare` (a preparatory beat at every start); and how a MIDI
// piece is beaten: `--beat QUARTERS`, `--beats-per-bar N|METER=N,...` and `--beats FILE`, as
// scorec takes them.
class PlayerOptions {
  public:
    explicit PlayerOptions(CommandLine& line);

    // Sets the player up as the options ask; passTime is the main loop's time to the fraction,
    // pieces the names of the scores it plays.
    void apply(ScorePlayer& player, const double& passTime,
               const std::vector<std::string>& pieces) const;
    // How the MIDI pieces become scores, for a player whose timing is exact or not.
    MidiToScore::Options conversion(bool exactTiming) const;
    // Whether the beats come from a list, which belongs to one piece.
    bool hasBeatList() const { return !converting.beatList.empty(); }

  private:
    using ConversionSetter = std::string (*)(const std::string&, MidiToScore::Options&);
    void addConversionOption(CommandLine& line, const std::string& name, const std::string& value,
                             const std::string& help, ConversionSetter set);

    bool follow = false;
    double waitShare;
    std::vector<std::string> takes;
    int dynamics;
    std::optional<Passage> passage;
    bool prepare = false;
    MidiToScore::Options converting;
};
