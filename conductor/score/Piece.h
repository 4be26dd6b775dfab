#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conductor/score/MidiToScore.h"

// A piece as the conductor plays it, read whole into a score's bytes: a Standard MIDI File
// (named .mid or .midi, or starting with MThd whatever its name) converted with scorec's
// mapping, a score file (.p) as it is, or any other file compiled as a score text.
class Piece {
  public:
    // False with one line naming the file and what is wrong with it. A MIDI file is converted
    // with the options given.
    bool read(const std::string& path, const MidiToScore::Options& conversion = {});
    const std::string& getError() const { return error; }

    // The file's name without its folder: what the screen and the recording call the piece.
    const std::string& getName() const { return name; }
    const std::vector<std::uint8_t>& getScore() const { return score; }
    // Whether the score was converted from a MIDI file.
    bool isConverted() const { return converted; }
    // What the conversion of a MIDI file chose (MidiToScore::summary); empty for a score.
    const std::string& getConversion() const { return conversion; }

  private:
    bool fromMidiFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      const MidiToScore::Options& options);
    bool fromScoreText(const std::string& path, const std::vector<std::uint8_t>& bytes);

    std::string name;
    std::vector<std::uint8_t> score;
    std::string conversion;
    std::string error;
    bool converted = false;
};
