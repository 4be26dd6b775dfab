// conductor when its baton goes away during a score, and when it is ended in a dialog or while
// a score plays.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

class ConductorFaults : public e2e::ConductorStage {
  protected:
    // At the first beat of score0.p with its first notes sounding.
    void startPlaying() {
        startSimulator();
        startReady();
        simulator->command("strike 1 100");
        ASSERT_TRUE(sounding()) << program->screen();
    }
    bool sounding() {
        return testsupport::waitFor([&] { return !e2e::soundingNotes(synthMessages()).empty(); });
    }
    void expectTerminalRestored() const {
        EXPECT_EQ(program->currentSettings().c_lflag, program->initialSettings().c_lflag);
    }
};

TEST_F(ConductorFaults, BatonThatGoesAwayDuringAScoreLeavesTheProgramAnswering) {
    startPlaying();
    // The writer of the baton's FIFO ends.
    simulator.reset();
    program->type("?");
    EXPECT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty());
    expectTerminalRestored();
}

TEST_F(ConductorFaults, InterruptKeyDuringAScoreEndsEveryNoteAndRestoresTheTerminal) {
    startPlaying();
    program->type("\x03");
    EXPECT_EQ(program->waitForExit(), 128 + SIGINT) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty());
    expectTerminalRestored();
}

class ConductorDialogSignal : public ConductorFaults, public ::testing::WithParamInterface<int> {};

TEST_P(ConductorDialogSignal, EndsTheProgramAndRestoresTheTerminal) {
    start();
    ASSERT_TRUE(program->waitForText("Type port number choice here: ")) << program->screen();
    program->sendSignal(GetParam());
    EXPECT_EQ(program->waitForExit(), 128 + GetParam()) << program->screen();
    expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Signals, ConductorDialogSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

}  // namespace
