// bench/run performances: the figures of PerformanceRun, pooled over every recorded performance.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Figures.h"
#include "tests/support/PerformanceRun.h"

namespace figures {
namespace {

using Pool = testsupport::PerformanceRun::Pool;

// The format must take exactly one double. Text too long for the buffer is cut short by snprintf,
// not written past its end.
std::string number(double value, const char* format = "%.1f") {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A total of zero gives 0.00 % instead of a division by zero; 3 of 40 gives 7.50 %.
std::string percent(int count, std::size_t of) {
    return number(of == 0 ? 0.0 : 100.0 * count / static_cast<double>(of), "%.2f") + " %";
}

// Writes one pool as four rows, or six when it holds missed beats. The samples supply a row's
// figures, and the note adds the median, a high percentile and the pool's counts. The early and
// late shares are taken of the beats measured, not of the notes.
void addRows(const std::string& label, const Pool& pool, ResultTable& table) {
    table.add(
        label + ": beat's first note from pianist's beat", "ms", pool.beats,
        "median " + number(pool.beats.median()) + ", p95 " + number(pool.beats.percentile95()) +
            "; >60 ms early " + percent(pool.early, pool.beats.size()) + ", >60 ms late " +
            percent(pool.late, pool.beats.size()) + " of " + std::to_string(pool.beats.size()));
    // Struck and missed beats are told apart only when some were missed; otherwise both rows are
    // left out. The missed row is in beats, not milliseconds, and its target is just text: nothing
    // here fails when the median is above 0.333.
    if (!pool.missedBeats.empty()) {
        table.add(label + ": struck beats' first note from pianist's beat", "ms", pool.struckBeats,
                  "median " + number(pool.struckBeats.median()) + ", p95 " +
                      number(pool.struckBeats.percentile95()));
        table.add(label + ": missed beats' first note from pianist's beat", "beat",
                  pool.missedBeats,
                  "median " + number(pool.missedBeats.median(), "%.3f") + " beat of " +
                      std::to_string(pool.missedBeats.size()) + " missed; target <= 0.333");
    }
    table.add(
        label + ": other notes from where the pianist meant them", "ms", pool.others,
        "median " + number(pool.others.median()) + ", p95 " + number(pool.others.percentile95()));
    table.add(label + ": strike to its beat's first note", "ms", pool.strikeToNote,
              "median " + number(pool.strikeToNote.median(), "%.3f") + ", p99 " +
                  number(pool.strikeToNote.percentile99(), "%.3f") + "; " +
                  std::to_string(pool.strikesAfterTheirBeat) +
                  " strikes came after their beat had sounded");
    // These are plain counts without a distribution, so the row gets empty samples and the numbers
    // stand in the note.
    table.add(label + ": notes skipped / doubled / sounded at a strike", "-", Samples(),
              std::to_string(pool.skipped) + " / " + std::to_string(pool.doubled) + " / " +
                  std::to_string(pool.soundedAtStrike) + " of " + std::to_string(pool.notes));
}

// Without a rehearsal a beat that sounds without its strike after a quarter beat's wait is
// false for each beat longer than 1.25 predicted beats, and a wrong guess at the strike after
// it (the late strike, or the next beat's) moves the music a beat for good.
void addLengthRows(const Samples& ratios, ResultTable& table) {
    // The shares are cumulative, not bands: a ratio of 1.7 counts under >1.25, >1.5 and >1.625 but
    // not under >2. The %g format drops trailing zeros, so 2.0 is printed as 2.
    std::string shares;
    for (const double longer : {1.25, 1.5, 1.625, 2.0}) {
        shares += (shares.empty() ? "" : ", ") + std::string(">") + number(longer, "%g") + " " +
                  percent(static_cast<int>(ratios.countAbove(longer)), ratios.size());
    }
    table.add("pianists' beats over the tempo's prediction, struck exactly", "ratio", ratios,
              "median " + number(ratios.median(), "%.3f") + "; " + shares + " of " +
                  std::to_string(ratios.size()) + " (a missed strike: 5 %)");
}

}  // namespace

void followOnPerformances(const measure::Setup&, ResultTable& table) {
    namespace fs = std::filesystem;
    using testsupport::PerformanceRun;
    const fs::path folder = PerformanceRun::folder();
    // The recordings are optional: without their folder the table gets one row saying so, and the
    // function returns normally instead of throwing.
    if (!fs::is_directory(folder)) {
        table.add("performances: skipped", "-", Samples(),
                  "no recorded performances at " + folder.string() + " (set KOVEX_PERFORMANCES)");
        return;
    }
    std::vector<fs::path> pieceFolders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) {
            pieceFolders.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting by path plays the pieces in the same
    // order each time.
    std::sort(pieceFolders.begin(), pieceFolders.end());
    PerformanceRun run;
    int leftOut = 0;
    // One run gathers every piece, so its pools are read only after this loop. A piece that
    // returns false is counted, and the rest still play.
    for (const fs::path& pieceFolder : pieceFolders) {
        leftOut += run.playPiece(pieceFolder) ? 0 : 1;
    }
    table.add("performances played", "-", Samples(),
              std::to_string(run.performances()) + " performances; " +
                  std::to_string(run.listedBeats()) + " of the converted scores' " +
                  std::to_string(run.beats()) +
                  " beats are in their beat lists (converted with --beats); " +
                  std::to_string(leftOut) + " pieces could not be read");
    addLengthRows(run.lengthOverPrediction(), table);
    // Each pairing of strike kind and column has a pool of its own, and both names lead its row
    // labels to keep the rows apart.
    for (const PerformanceRun::Strikes kind : PerformanceRun::kStrikes) {
        for (const PerformanceRun::Column column : PerformanceRun::kColumns) {
            addRows(std::string(nameOf(kind)) + ", " + nameOf(column), run.pool(kind, column),
                    table);
        }
    }
}

}  // namespace figures
