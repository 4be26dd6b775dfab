#include "tools/tempoplot/WrittenTempo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "conductor/score/ScoreReader.h"
#include "toolkit/MidiFile.h"
#include "toolkit/platform/FilePaths.h"

namespace {

// A file of its own in the temporary folder, removed with the object.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::vector<std::uint8_t>& bytes) {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("tempoplot-" + std::to_string(random()) + "-" + std::to_string(random()) + ".p");
        platform::replaceFileContents(path.string(), bytes);
    }
    ~TemporaryFile() {
        std::error_code ignored;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove(path, ignored);
    }
    // A second owner would remove the file while the first still needed it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string name() const { return path.string(); }

  private:
    std::filesystem::path path;
};

}  // namespace

bool WrittenTempo::read(const std::string& path, const MidiToScore::Options& conversion) {
    *this = WrittenTempo();
    name = std::filesystem::path(path).stem().string();
    std::vector<std::uint8_t> bytes;
    if (const std::string wrong = platform::readWholeFile(path, bytes); !wrong.empty()) {
        error = "the score " + path + ": " + wrong;
        return false;
    }
    if (!MidiFile::looksLikeMidiFile(bytes.data(), bytes.size())) {
        return readScore(bytes);
    }
    if (!piece.read(path, conversion)) {
        error = piece.getError();
        return false;
    }
    return readScore(piece.getScore());
}

// The score player's clock: each delta lasts its ticks at the tick length in force. The reader
// opens its file for update, as the conductor does, so it reads a copy: an installed score is
// read-only.
bool WrittenTempo::readScore(const std::vector<std::uint8_t>& score) {
    // Declared before the reader, so the copy is removed only after the reader is destroyed.
    const TemporaryFile copy(score);
    ScoreReader reader;
    if (!reader.open(copy.name())) {
        error = "cannot write a copy of the score to " + copy.name();
        return false;
    }
    double msPerTick = 1.0;
    double now = 0;
    ScoreEvent event;
    while (reader.readEvent(event)) {
        // The delta is added before the event takes effect, so a TempoSet changes only the ticks
        // after it.
        now += event.delta * msPerTick;
        if (event.type == TempoSet) {
            // Values 20 and 1 give (20 + 64) / 4 = 21 ms a tick.
            msPerTick = (event.d(0) + 64 * event.d(1)) / 4;
        } else if (event.type == Reset) {
            msPerTick = 1.0;
        } else if (event.type == Beat) {
            beatMs.push_back(now);
        }
    }
    return true;
}

double WrittenTempo::tempoAfterBeat(int number) const {
    if (number < 1 || number >= beatCount()) {
        return 0;
    }
    // Beat n sits at index n - 1: beats at 1000 and 1500 ms give 60000 / 500 = 120 for beat 1.
    const double ms = beatMs[number] - beatMs[number - 1];
    return ms > 0 ? 60000.0 / ms : 0;
}
