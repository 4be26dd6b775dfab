#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A piece as the conductor plays it, read whole into a score's bytes: a Standard MIDI File
// (named .mid or .midi, or starting with MThd whatever its name) converted with scorec's
// mapping and defaults, a score file (.p) as it is, or any other file compiled as a score text.
class Piece {
  public:
    // False with one line naming the file and what is wrong with it.
    bool read(const std::string& path);
    const std::string& getError() const { return error; }

    // The file's name without its folder: what the screen and the recording call the piece.
    const std::string& getName() const { return name; }
    const std::vector<std::uint8_t>& getScore() const { return score; }
    // Whether the score was converted from a MIDI file.
    bool isConverted() const { return converted; }

  private:
    bool fromMidiFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    bool fromScoreText(const std::string& path, const std::vector<std::uint8_t>& bytes);

    std::string name;
    std::vector<std::uint8_t> score;
    std::string error;
    bool converted = false;
};
