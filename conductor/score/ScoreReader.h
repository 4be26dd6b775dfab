#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conductor/score/ScoreEvent.h"

// The open score, read one event at a time: a file, or bytes in memory (a piece converted or
// compiled when the conductor started, or what scorec renders as the player would read it). A
// file is only read, though it is opened for update: a file that cannot be written counts as
// not found.
class ScoreReader {
  public:
    // Replaces the open score with the named file; false when that does not open, and then no
    // score is open.
    bool open(const std::string& fileName);
    // Replaces the open score with these bytes, named as the file they came from, and read where
    // they are: they must outlive the reading.
    void openBytes(const std::vector<std::uint8_t>& score, const std::string& fileName = "");
    // Opens the score another reader has open, from its start: its file again, or its bytes.
    // False when the other has none open or its file no longer opens.
    bool openSameAs(const ScoreReader& other);
    // Leaves no score open.
    void close();
    bool isOpen() const { return input != nullptr; }
    // The name the open score was opened by.
    const std::string& getFileName() const { return name; }

    // Reads the next event, rests summed into its delta. False at the end of the score, and
    // then nothing of a partly read event is kept in `event`.
    bool readEvent(ScoreEvent& event);

    // Reads the open score again from its first event.
    void rewind();
    // The score ticks from the event read last to the next Beat, read ahead and then read
    // again; none when the score ends before one.
    std::optional<int> ticksToNextBeat();

    // The running sum of the deltas of all events read, across scores.
    int getScorePosition() const { return scorePosition; }
    // Where the running sum stands now: a jump in the score (a loop back to a bar) goes on from
    // where the playing stood, as though the music had been written out.
    void continueAt(int position) { scorePosition = position; }

  private:
    static constexpr int kEndOfFile = -1;

    // The next byte, 0 to 255, or kEndOfFile.
    int readScoreByte();
    bool readHeader(int& length, int& type, int& delta);
    bool readData(int length, ScoreEvent& event);

    std::unique_ptr<std::istream> input;
    // The bytes read, when they are in memory rather than in the file named.
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::string name;
    int scorePosition = 0;
};
