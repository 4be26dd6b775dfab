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
    // Where a beat of a converted piece stands: its length in the file's quarter notes, and its
    // place in its bar, from 1, of the beats the bar has. The beats before the first bar line, a
    // pickup, are counted back from it, as the bar after them counts.
    struct BeatPlace {
        double quarters = 0;
        int inBar = 1;
        int ofBar = 1;
    };
    // The score's beat `beat` (from 0); none when it is not known.
    const BeatPlace* beatPlace(int beat) const;

  private:
    static double tickAt(const MidiTempoMap& tempoMap, double ms);
    std::vector<BeatPlace> beatPlacesOf(const MidiFile& file, int tickMs, double startMs) const;
    bool fromMidiFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      const MidiToScore::Options& options);
    bool fromScoreText(const std::string& path, const std::vector<std::uint8_t>& bytes);

    std::string name;
    std::vector<std::uint8_t> score;
    std::string conversion;
    std::string error;
    bool converted = false;
    std::vector<BeatPlace> beatPlaces;
};
