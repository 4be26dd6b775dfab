#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/Piece.h"

// When each beat of a score falls at its written tempo: its Beat events, the ticks between them
// and the milliseconds a tick lasts by its TempoSet events. A Standard MIDI File is taken as the
// score the conductor makes of it with the same conversion options, so its beats are the ones
// the conductor waited at.
class WrittenTempo {
  public:
    // False with a message when the file cannot be read as a score.
    bool read(const std::string& path, const MidiToScore::Options& conversion = {});
    const std::string& getError() const { return error; }

    // The score's file name without its folder and ending, as a recording's markers are matched.
    const std::string& getName() const { return name; }
    int beatCount() const { return static_cast<int>(beatMs.size()); }
    // Beats per minute from beat `number` (counted from 1) to the next; 0 when there is none.
    double tempoAfterBeat(int number) const;
    // The piece a MIDI file became, which knows each beat's note; empty for a score file.
    const Piece& getPiece() const { return piece; }

  private:
    bool readScore(const std::vector<std::uint8_t>& score);

    std::string name;
    Piece piece;
    std::vector<double> beatMs;
    std::string error;
};
