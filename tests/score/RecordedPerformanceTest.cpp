#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/PerformanceRun.h"

namespace {

using testsupport::PerformanceRun;
using Strikes = PerformanceRun::Strikes;
using Column = PerformanceRun::Column;

class RecordedPerformance : public ::testing::TestWithParam<std::string> {};

// Follow mode beside the default mode on one piece's recorded performances, struck at the
// pianists' beats: a steady Bach fugue and Rachmaninoff's free Prelude in D major.
TEST_P(RecordedPerformance, FollowModeKeepsToItsTargetsBesideTheDefaultMode) {
    const std::filesystem::path piece = PerformanceRun::folder() / GetParam();
    if (!std::filesystem::is_directory(piece)) {
        GTEST_SKIP() << "no recorded performances at " << piece;
    }
    PerformanceRun run;
    ASSERT_TRUE(run.playPiece(piece));
    ASSERT_GT(run.performances(), 0);

    // A precise conductor is not spoiled, nor one who wavers by 20 ms.
    const PerformanceRun::Pool& exact = run.pool(Strikes::Exact, Column::Follow);
    EXPECT_LE(exact.beats.percentile95(),
              run.pool(Strikes::Exact, Column::Default).beats.percentile95() + 5);
    const PerformanceRun::Pool& jitter = run.pool(Strikes::Jitter, Column::Follow);
    const PerformanceRun::Pool& waiting = run.pool(Strikes::Jitter, Column::Default);
    EXPECT_LE(jitter.beats.median(), waiting.beats.median());
    EXPECT_LE(jitter.beats.percentile95(), waiting.beats.percentile95());
    EXPECT_LE(jitter.others.median(), waiting.others.median());

    // The rehearsal of the same pianist places the notes inside the beats better than the
    // default mode, and spoils no beat.
    const PerformanceRun::Pool& rehearsed = run.pool(Strikes::Jitter, Column::SameRehearsal);
    EXPECT_LE(rehearsed.beats.percentile95(), jitter.beats.percentile95());
    EXPECT_LT(rehearsed.others.median(), waiting.others.median());

    for (const Strikes strikes : {Strikes::Exact, Strikes::Jitter}) {
        for (const Column column : {Column::Follow, Column::SameRehearsal}) {
            const PerformanceRun::Pool& pool = run.pool(strikes, column);
            EXPECT_EQ(pool.skipped, 0) << nameOf(strikes) << ", " << nameOf(column);
            EXPECT_EQ(pool.doubled, 0) << nameOf(strikes) << ", " << nameOf(column);
            EXPECT_LE(pool.strikeToNote.percentile99(), 1.0)
                << nameOf(strikes) << ", " << nameOf(column);
        }
    }
    // With a strike in twenty missed, a rehearsed beat whose strike is missing still sounds.
    const PerformanceRun::Pool& missed = run.pool(Strikes::Missed, Column::SameRehearsal);
    EXPECT_FALSE(missed.missedBeats.empty());
    EXPECT_LT(missed.missedBeats.median(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Pieces, RecordedPerformance,
                         ::testing::Values("Bach-Fugue-bwv_848", "Rachmaninoff-Preludes_op_23-4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
