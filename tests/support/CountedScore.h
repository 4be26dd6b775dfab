#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "conductor/score/BeatList.h"
#include "conductor/score/MidiToScore.h"
#include "toolkit/MidiFile.h"

// A recorded performance's score (its folder's score.mid) converted as conductor converts it,
// and what the tests and the bench measure of it: where its beats and bars fall against the
// piece's beat list (score-beats.txt), and how near its notes keep to their written places.
class CountedScore {
  public:
    struct Agreement {
        // The list's beats the score has (within 1 ms), and of those the ones both call a
        // bar's first or not.
        int found = 0;
        int bars = 0;
        // The score's beats, from the list's first to its last, that the list has not.
        int extra = 0;
    };

    // False with a message when the file cannot be read or converted.
    bool convert(const std::filesystem::path& piece, const MidiToScore::Options& options);
    const std::string& getError() const { return error; }
    // The piece's beat list; empty, with a message, when it cannot be read.
    static std::vector<BeatList::Beat> listOf(const std::filesystem::path& piece,
                                              std::string& error);

    const MidiFile& getFile() const { return file; }
    const std::vector<std::uint8_t>& getScore() const { return score; }
    int getTickMs() const { return tickMs; }
    double getLargestShiftMs() const { return largestShiftMs; }
    double endMs() const;

    // The score's beats at their times in the file, each a bar's first when a Measure comes
    // before it.
    std::vector<BeatList::Beat> beats() const;
    Agreement agreementWith(const std::vector<BeatList::Beat>& listed) const;
    // The farthest a note-on sounds from its place in the file when the score plays at its
    // written tempo: read from the score itself, and from the MIDI file the score writes back.
    double largestNoteErrorMs() const;
    double largestRoundTripErrorMs() const;

  private:
    MidiFile file;
    std::vector<std::uint8_t> score;
    double startMs = 0;
    int tickMs = 0;
    double largestShiftMs = 0;
    std::string error;
};
