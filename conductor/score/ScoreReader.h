#pragma once

#include <cstdio>
#include <string>

#include "conductor/score/ScoreEvent.h"

// The open score file, read one event at a time. The file is only read, though it is opened
// for update: a file that cannot be written counts as not found.
class ScoreReader {
  public:
    ScoreReader() = default;
    ~ScoreReader();
    ScoreReader(const ScoreReader&) = delete;
    ScoreReader& operator=(const ScoreReader&) = delete;

    // Replaces the open file (closing it) with the named one; false when that does not open,
    // and then no file is open.
    bool open(const std::string& fileName);
    bool isOpen() const { return file != nullptr; }
    // The name the open file was opened by.
    const std::string& getFileName() const { return name; }

    // Reads the next event, rests summed into its delta. False at the end of the file, and
    // then nothing of a partly read event is kept in `event`.
    bool readEvent(ScoreEvent& event);

    // The running sum of the deltas of all events read, across files.
    int getScorePosition() const { return scorePosition; }

  private:
    static constexpr int kEndOfFile = -1;

    void close();
    // The next byte, 0 to 255, or kEndOfFile.
    int readScoreByte();
    bool readHeader(int& length, int& type, int& delta);
    bool readData(int length, ScoreEvent& event);

    std::FILE* file = nullptr;
    std::string name;
    int scorePosition = 0;
};
