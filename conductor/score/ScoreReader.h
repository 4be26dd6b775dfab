#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "conductor/score/ScoreEvent.h"

// The open score, read one event at a time: a file for the player, or bytes in memory for
// scorec, which renders what the player would read. A file is only read, though it is opened
// for update: a file that cannot be written counts as not found.
class ScoreReader {
  public:
    // Replaces the open score with the named file; false when that does not open, and then no
    // score is open.
    bool open(const std::string& fileName);
    // Replaces the open score with these bytes, read where they are: they must outlive the
    // reading.
    void openBytes(const std::vector<std::uint8_t>& score);
    bool isOpen() const { return input != nullptr; }
    // The name the open file was opened by.
    const std::string& getFileName() const { return name; }

    // Reads the next event, rests summed into its delta. False at the end of the score, and
    // then nothing of a partly read event is kept in `event`.
    bool readEvent(ScoreEvent& event);

    // The running sum of the deltas of all events read, across scores.
    int getScorePosition() const { return scorePosition; }

  private:
    static constexpr int kEndOfFile = -1;

    // The next byte, 0 to 255, or kEndOfFile.
    int readScoreByte();
    bool readHeader(int& length, int& type, int& delta);
    bool readData(int length, ScoreEvent& event);

    std::unique_ptr<std::istream> input;
    std::string name;
    int scorePosition = 0;
};
