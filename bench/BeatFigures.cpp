// bench/run beats: the recorded performances' scores converted as conductor converts them,
// against their beat lists (where a musician's beats and bars are), and how near every note
// keeps to its written place at the written tempo.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "tests/support/CountedScore.h"
#include "tests/support/PerformanceRun.h"

namespace figures {

// Each piece is converted once and compared with its own list. The agreement counts are summed
// over all pieces, while the three timing figures take one sample a piece, its largest value, so
// their spread is across scores and not across notes.
void scoresAsCounted(const measure::Setup&, ResultTable& table) {
    namespace fs = std::filesystem;
    const fs::path folder = testsupport::PerformanceRun::folder();
    std::vector<fs::path> pieces;
    std::error_code absent;
    // With the error code passed in, a folder that can't be opened gives an empty range instead of
    // an exception, and the run ends in the skipped row below.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, absent)) {
        if (fs::exists(entry.path() / "score.mid") &&
            fs::exists(entry.path() / "score-beats.txt")) {
            pieces.push_back(entry.path());
        }
    }
    if (pieces.empty()) {
        table.add("beats: skipped", "-", Samples(),
                  "no recorded performances at " + folder.string() + " (set KOVEX_PERFORMANCES)");
        return;
    }
    // Directory order is unspecified; sorting keeps the pieces named in the table in the same
    // order from run to run.
    std::sort(pieces.begin(), pieces.end());
    CountedScore::Agreement all;
    int listedBeats = 0;
    int listedBars = 0;
    Samples noteErrors;
    Samples roundTripErrors;
    Samples shifts;
    std::string differing;
    for (const fs::path& piece : pieces) {
        std::string error;
        const std::vector<BeatList::Beat> listed = CountedScore::listOf(piece, error);
        CountedScore score;
        // A piece with no listed beats or a failed conversion is left out before anything is
        // added, so the totals and the samples cover the same pieces.
        if (listed.empty() || !score.convert(piece, {})) {
            continue;
        }
        const CountedScore::Agreement agreed = score.agreementWith(listed);
        listedBeats += static_cast<int>(listed.size());
        listedBars += static_cast<int>(
            std::count_if(listed.begin(), listed.end(),
                          [](const BeatList::Beat& beat) { return beat.barStart; }));
        all.found += agreed.found;
        all.bars += agreed.bars;
        all.extra += agreed.extra;
        // A piece is named when its extra beats exceed half its listed ones, rounded down: with
        // 101 listed, 50 extra pass and 51 name it.
        if (agreed.extra > static_cast<int>(listed.size()) / 2) {
            differing += (differing.empty() ? "" : ", ") + piece.filename().string();
        }
        noteErrors.add(score.largestNoteErrorMs());
        roundTripErrors.add(score.largestRoundTripErrorMs());
        shifts.add(score.getLargestShiftMs());
    }
    // One sample was added for each piece compared, so this counts those and not the folders
    // found; it is 0 if every piece was passed over.
    const std::string scores = std::to_string(noteErrors.size()) + " scores";
    table.add("beats: listed beats that the converted scores have", "-", Samples(),
              std::to_string(all.found) + " of " + std::to_string(listedBeats) + " (" + scores +
                  ", converted by their meters)");
    table.add("beats: listed beats whose bar line agrees", "-", Samples(),
              std::to_string(all.bars) + " of " + std::to_string(listedBeats) + " (" +
                  std::to_string(listedBars) + " listed bar lines)");
    table.add("beats: converted beats not in the lists", "-", Samples(),
              std::to_string(all.extra) + "; most in a piece beaten otherwise: " +
                  (differing.empty() ? "none" : differing));
    table.add("beats: largest note error a score, at the written tempo", "ms", noteErrors,
              "read from the score (its notes' ticks), " + scores);
    table.add("beats: the same through the MIDI file the score writes back", "ms", roundTripErrors,
              scores);
    table.add("beats: largest move onto the tick a score", "ms", shifts, scores);
}

}  // namespace figures
