/*
 * Runs the numbered sample scores in two ways. One test reads them event by event and checks that
 * together they contain the listed event types; the other conducts one score per test instance to
 * its end and looks for notes left on.
 */
#include <set>
#include <string>

#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreReader.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/score/ScoreFixture.h"

namespace {

std::string sampleScore(int n) {
    // The playing tests change the working directory to a temporary folder, so KOVEX_SCORE_DIR has
    // to be an absolute path.
    return std::string(KOVEX_SCORE_DIR) + "/score" + std::to_string(n) + ".p";
}

TEST(SampleScoresTest, TogetherTheyUseEveryKindOfMusicalEvent) {
    std::set<int> types;
    for (int n = 0; n < ScoreList::kScoreFiles; ++n) {
        ScoreReader reader;
        ASSERT_TRUE(reader.open(sampleScore(n))) << sampleScore(n);
        for (ScoreEvent event; reader.readEvent(event);) {
            types.insert(event.type);
        }
    }
    for (int type : {ChordOn, SingleNoteOn, Beat, Measure, ProgramSet, SustainOn, ControllerSet,
                     PitchBendSet, TempoSet}) {
        EXPECT_EQ(types.count(type), 1u) << "type " << type;
    }
}

// Each score is conducted with a strike every 400 ms until it ends; every note it starts, it
// also ends.
class SampleScorePlayTest : public ScoreFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SampleScorePlayTest, PlaysToItsEndWithNoNoteLeftSounding) {
    // Whatever its number, the sample is written as score0.p. No score1.p lies beside it, so its
    // end stops playback and the loop below can finish.
    startWith(testsupport::readFileBytes(sampleScore(GetParam())));
    readings.z1 = 80;
    readings.y1 = 64;
    testing::internal::CaptureStdout();
    // The time limit allows 150 strikes, which ends the loop for a score that does not end.
    while (player.getState().playing && currentTime < 60000) {
        strike(currentTime + 400);
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(player.getState().playing);
    EXPECT_NE(printed.find("END OF SCORE\n"), std::string::npos);
    Bytes midi = takeSynthBytes();
    // Without any output the check for sounding notes would pass on nothing.
    EXPECT_NE(midi.size(), 0u);
    EXPECT_TRUE(e2e::soundingNotes(e2e::messagesOf(midi)).empty());
}

// The end of Range is exclusive, so the last instance is kScoreFiles - 1.
INSTANTIATE_TEST_SUITE_P(Scores, SampleScorePlayTest, ::testing::Range(0, ScoreList::kScoreFiles),
                         [](const auto& info) { return "Score" + std::to_string(info.param); });

}  // namespace
