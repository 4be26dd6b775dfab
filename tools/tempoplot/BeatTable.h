#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/Recording.h"
#include "tools/tempoplot/WrittenTempo.h"

// The numbers behind the picture, one row per beat of the recording: the tempo led from each
// beat to the next, and with a score the tempo written there.
class BeatTable {
  public:
    struct Row {
        std::size_t score;  // index into the recording's scores
        int measure;
        int beat;
        double seconds;
        std::optional<double> intervalMs;
        std::optional<double> ledBpm;
        std::optional<double> writtenBpm;
        std::optional<int> strike;
    };

    explicit BeatTable(const Recording& recording);

    // Adds the written tempo to the rows of the scores it belongs to: those of the same name,
    // or the only score of the recording. False with a message, and no written tempo added, when
    // it belongs to none or holds fewer beats than were led.
    bool addWritten(const WrittenTempo& written);
    const std::string& getError() const { return error; }

    const std::vector<Row>& getRows() const { return rows; }
    bool hasWritten() const { return written; }
    // The lowest and the highest tempo, led or written, in beats per minute, that the axis is
    // fitted to; 0 and 0 without any. Tempi far from those led are left out: a double strike,
    // or a score written at another scale (as many ticks a beat at a tick of a millisecond),
    // would squash the performance into a flat line. The picture marks them at its edge.
    std::pair<double, double> bpmRange() const;

    // A header line, then a line per row.
    std::string csv() const;

    // The recording's scores that a score of that name was played as: those of the name, or
    // the only score of the recording.
    std::vector<std::size_t> scoresNamed(const std::string& name) const;

  private:
    // The tempi beyond which a tempo is far from the performance.
    std::pair<double, double> fences() const;

    const Recording& recording;
    std::vector<Row> rows;
    bool written = false;
    std::string error;
};
