// The scores of the recorded performances (../shared/data/performances, or where
// KOVEX_PERFORMANCES points), converted as conductor converts them: their beats and bars
// against the lists of where a musician's beats are, and their notes against the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/CountedScore.h"
#include "tests/support/PerformanceRun.h"

namespace {

namespace fs = std::filesystem;

// Every piece's folder, in name order; none when the data is not there.
std::vector<fs::path> pieces() {
    std::vector<fs::path> found;
    std::error_code absent;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(testsupport::PerformanceRun::folder(), absent)) {
        if (fs::exists(entry.path() / "score.mid") &&
            fs::exists(entry.path() / "score-beats.txt")) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<BeatList::Beat> listOf(const fs::path& piece) {
    std::string error;
    const std::vector<BeatList::Beat> listed = CountedScore::listOf(piece, error);
    EXPECT_FALSE(listed.empty()) << error;
    return listed;
}

class PerformanceScores : public ::testing::Test {
  protected:
    void SetUp() override {
        all = pieces();
        if (all.empty()) {
            GTEST_SKIP() << "no performances at " << testsupport::PerformanceRun::folder()
                         << " (set KOVEX_PERFORMANCES)";
        }
    }

    CountedScore converted(const fs::path& piece, const MidiToScore::Options& options) {
        CountedScore score;
        EXPECT_TRUE(score.convert(piece, options)) << score.getError();
        return score;
    }

    std::vector<fs::path> all;
};

TEST_F(PerformanceScores, ConvertedWithTheirBeatListsHaveTheListsBeatsAndBars) {
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        MidiToScore::Options options;
        options.beatList = listOf(piece);
        const CountedScore score = converted(piece, options);
        const std::vector<BeatList::Beat> beats = score.beats();
        std::vector<BeatList::Beat> listed;
        std::copy_if(options.beatList.begin(), options.beatList.end(), std::back_inserter(listed),
                     [&](const BeatList::Beat& beat) { return beat.ms < score.endMs(); });
        ASSERT_GE(beats.size(), listed.size());
        // The beats before the list's first release the notes that come before it.
        const std::size_t before = beats.size() - listed.size();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            ASSERT_NEAR(beats[before + i].ms, listed[i].ms, 0.5) << "beat " << i;
            ASSERT_EQ(beats[before + i].barStart, listed[i].barStart) << "beat " << i;
        }
        for (std::size_t i = 0; i < before; ++i) {
            EXPECT_FALSE(beats[i].barStart);
        }
    }
}

// Where the two part is a free bar (a cadenza written as one long bar, a bar cut short that
// the list counts otherwise): a few beats a piece. The lists beat Chopin's fourth Ballade, a
// 6/8 of 2.25 s dotted quarters, in two, where the rules beat it in six: there the list's beats
// are among the score's, and the score has twice as many besides.
TEST_F(PerformanceScores, ConvertedByTheirMetersHaveTheListsBeatsAndBars) {
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        const std::vector<BeatList::Beat> listed = listOf(piece);
        const CountedScore::Agreement agreed = converted(piece, {}).agreementWith(listed);
        const double count = static_cast<double>(listed.size());
        EXPECT_GE(agreed.found, 0.97 * count);
        EXPECT_GE(agreed.bars, 0.93 * count);
        const bool inSix = piece.filename() == "Chopin-Ballades-4";
        EXPECT_NEAR(agreed.extra, inSix ? 2 * (count - 1) : 0, 0.03 * count);
    }
}

// At the written tempo, as the score plays and as the MIDI file it writes back plays.
TEST_F(PerformanceScores, EveryNoteSoundsWithinAMillisecondOfItsWrittenPlace) {
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        const CountedScore score = converted(piece, {});
        EXPECT_LE(score.largestNoteErrorMs(), 0.5);
        EXPECT_LE(score.largestRoundTripErrorMs(), 1.0);
    }
}

}  // namespace
