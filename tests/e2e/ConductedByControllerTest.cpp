// conductor conducted by a MIDI controller: batonsim --from a FIFO the test plays note-ons and
// the sustain pedal into, nothing in conductor told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"

namespace {

using e2e::ConductorStage;

class ConductedByController : public ConductorStage {
  protected:
    void SetUp() override {
        testsupport::makeFifo(work("pad"));
        startSimulator({"--from", work("pad")});
        startReady();
    }

    void play(const std::vector<std::uint8_t>& bytes) {
        testsupport::writeBytes(work("pad"), bytes);
    }

    // The sustain pedal down and up again: on to the next score, at its first beat.
    void pressPedal() { play({0xB0, 64, 127, 0xB0, 64, 0}); }
};

TEST_F(ConductedByController, SustainPedalMovesToTheNextScore) {
    pressPedal();
    EXPECT_TRUE(program->waitForText("SCORE1       \nmeasure= 1 ")) << program->screen();
    pressPedal();
    EXPECT_TRUE(program->waitForText("SCORE2       \nmeasure= 1 ")) << program->screen();
}

// score1.p: beat 1 sounds the strings' chord and the melody's g4, beat 2 its e4.
TEST_F(ConductedByController, TheScoreWaitsAtEachBeatForTheNextNoteOn) {
    pressPedal();
    ASSERT_TRUE(program->waitForText("SCORE1       \nmeasure= 1 ")) << program->screen();
    const std::size_t before = keysPlayed().size();
    play({0x90, 60, 100});
    ASSERT_TRUE(testsupport::waitFor([&] { return keysPlayed().size() >= before + 4; }));
    // Waiting at beat 2, however long the performer takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(keysPlayed().size(), before + 4);
    play({0x90, 62, 90});
    ASSERT_TRUE(testsupport::waitFor([&] { return keysPlayed().size() >= before + 5; }));
    EXPECT_EQ(keysPlayed()[before + 4], 64);
}

}  // namespace
