#pragma once

#include <string>
#include <vector>

#include "conductor/score/Piece.h"

class ScoreReader;

// The scores the player opens in turn. By default the five numbered files score0.p to
// score4.p, each opened from the current directory when its turn comes, the list starting
// again after the last; or the pieces named when the program started, read once then, the
// list ending after the last.
class ScoreList {
  public:
    static constexpr int kScoreFiles = 5;

    // The pieces in the order given; none leaves the numbered files. False with one line
    // naming the file and what is wrong, and the list as it was, when one cannot be read.
    bool readPieces(const std::vector<std::string>& paths,
                    const MidiToScore::Options& conversion = {});
    const std::string& getError() const { return error; }
    // How a MIDI file opened by name later (the s key) is converted: as the pieces were, but for
    // a beat list, which lists the beats of the one piece it was given with.
    const MidiToScore::Options& laterConversion() const { return later; }

    int size() const;
    // The names the scores go by in the recordings, in turn.
    std::vector<std::string> names() const;
    // Replaces the reader's score with entry `slot`; false when its file does not open.
    bool open(int slot, ScoreReader& reader) const;
    // Entry `slot` when it is a piece converted from a MIDI file, else none.
    const Piece* converted(int slot) const;
    // What the screen shows as entry `slot` opens, open or not; a MIDI piece's line is followed
    // by one saying how it was converted.
    std::string heading(int slot) const;
    // Whether a score that ends at entry `slot` is the last to play by itself.
    bool endsAfter(int slot) const;

  private:
    std::vector<Piece> pieces;
    MidiToScore::Options later;
    std::string error;
};
