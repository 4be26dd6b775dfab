/*
 * Sends single conductor keys to ConductorCommands and checks what is printed, how the player's
 * state changes and which bytes reach the baton or the synthesizer. press() supplies the text that
 * a key reads after itself and returns what was printed. Each press builds fresh commands over the
 * fixture's one player, so an opened score or a start measure lasts until the next press only
 * through that player. Tests that listen for notes then move currentTime and call playbackStep()
 * themselves.
 */
#include <unistd.h>

#include <memory>
#include <string>

#include "conductor/player/ConductorCommands.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ScoreFixture.h"
#include "toolkit/platform/Console.h"

namespace {

class ConductorCommandsTest : public ScoreFixture {
  protected:
    // Runs the key with the typed text waiting on the console; what it printed.
    std::string press(char key, const std::string& typed = "") {
        const int typedKeys = testsupport::typedInput(typed);
        platform::Console console(typedKeys);
        ConductorCommands commands(player, batonOut, console);
        testing::internal::CaptureStdout();
        commands.handleConductorKey(key);
        std::string printed = testing::internal::GetCapturedStdout();
        ::close(typedKeys);
        return printed;
    }
};

const char kUnknown[] =
    "UNKNOWN COMMAND \n"
    "type NEXT COMMAND  (type Q to quit, type ? to print list of commands)\n";

TEST_F(ConductorCommandsTest, KeysWithoutACommand) {
    // The quit and help keys are no commands of this class: handed in, they get the same answer as
    // x or 1.
    for (char key : {'q', 'Q', '?', 'x', '1'}) {
        EXPECT_EQ(press(key), kUnknown) << key;
    }
}

TEST_F(ConductorCommandsTest, ListOfCommands) {
    platform::Console console(STDIN_FILENO);
    ConductorCommands commands(player, batonOut, console);
    testing::internal::CaptureStdout();
    commands.printConductorCommands();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CONDUCTOR COMMANDS s--select score   z--start playing\n"
              "                   b--stop playing   n--toggle no baton mode on/off\n");
}

TEST_F(ConductorCommandsTest, NTogglesNoBatonMode) {
    EXPECT_EQ(press('n'), "NOBAT MODE ON\n");
    EXPECT_TRUE(player.getState().noBatonMode);
    EXPECT_EQ(press('n'), "NOBAT MODE OFF\n");
    EXPECT_FALSE(player.getState().noBatonMode);
}

TEST_F(ConductorCommandsTest, MLosesTheFirstKeyThenReadsTheStartMeasure) {
    // The 1 is the lost first key, so the measure read is 2. In the second press x is lost and
    // "later" holds no number, which leaves the 2 in place.
    EXPECT_EQ(press('m', "12\n"), "startmeasure =");
    EXPECT_EQ(player.getState().startMeasure, 2);
    press('m', "xlater\n");
    EXPECT_EQ(player.getState().startMeasure, 2);
}

TEST_F(ConductorCommandsTest, SOpensAScoreThatZStartsFromItsFirstEvent) {
    writeScore("tune.p", joined({scoreEvent(SingleNoteOn, 0, {1, 60, 50}), scoreEvent(Beat, 0)}));
    EXPECT_EQ(press('s', "tune\n"),
              "type name of score file \n"
              "playing existing .p file \n"
              "type COMMAND (type z to start playing)\n");
    EXPECT_EQ(batonBytes(), (Bytes{160, 17, 0}));
    EXPECT_FALSE(player.getState().playing);
    EXPECT_EQ(press('z'), "");
    // Takes away whatever z itself sent, so that the check below sees only the bytes of the step.
    // Its velocity 51 is the written 50 plus the track number 1.
    takeSynthBytes();
    currentTime = 1;
    player.playbackStep();
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
}

// Only a blank or a line end after the s is passed over; a letter or digit begins the name.
TEST_F(ConductorCommandsTest, SReadsTheNameFromItsFirstLetterOrDigit) {
    writeScore("tune.p", scoreEvent(Beat, 0));
    writeScore("9lives.p", scoreEvent(Beat, 0));
    for (const char* typed : {"tune\n", " tune\n", "\ntune\n", "9lives\n"}) {
        EXPECT_NE(press('s', typed).find("playing existing .p file \n"), std::string::npos)
            << typed;
    }
    EXPECT_NE(press('s', "xtune\n").find("SCORE NOT FOUND\n"), std::string::npos);
}

TEST_F(ConductorCommandsTest, SWithAMissingNameLeavesNoScoreForZ) {
    writeScore("tune.p", scoreEvent(Beat, 0));
    press('s', "tune\n");
    EXPECT_EQ(press('s', "nothing\n"), "type name of score file \nSCORE NOT FOUND\n");
    // The failed open also drops tune.p, which was open before, so z has nothing to start.
    EXPECT_FALSE(player.isScoreOpen());
    press('z');
    EXPECT_TRUE(takeSynthBytes().empty());
}

TEST_F(ConductorCommandsTest, SRefusesANameLongerThan99Characters) {
    writeScore("tune.p", scoreEvent(Beat, 0));
    press('s', "tune\n");
    std::string name(120, 'a');
    // A file with the first 99 characters as its name exists, so a name cut to length would open
    // it. The refusal shows that nothing is cut, and tune.p stays open.
    writeScore(name.substr(0, 99) + ".p", scoreEvent(Beat, 0));
    EXPECT_EQ(press('s', name + "\n"),
              "type name of score file \nSCORE NAME TOO LONG (at most 99 characters)\n");
    EXPECT_TRUE(player.isScoreOpen());
    EXPECT_EQ(press('s', name.substr(0, 99) + "\n").find("SCORE NOT FOUND"), std::string::npos);
}

TEST_F(ConductorCommandsTest, BStopsAndZGoesOnWithTheNextUnreadEvent) {
    startWith(
        joined({scoreEvent(SingleNoteOn, 0, {1, 60, 50}), scoreEvent(SingleNoteOn, 10, {1, 62, 50}),
                scoreEvent(SingleNoteOn, 10, {1, 64, 50}), scoreEvent(Beat, 0)}));
    currentTime = 1;
    player.playbackStep();
    EXPECT_EQ(press('b'), "");
    EXPECT_FALSE(player.getState().playing);
    currentTime = 100;
    player.playbackStep();
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
    // Key 62 had already been read when b came, so it is passed over: the next event read is key
    // 64, which sounds in the first step after z.
    press('z');
    takeSynthBytes();
    currentTime = 101;
    player.playbackStep();
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 64, 51));
}

TEST_F(ConductorCommandsTest, ZStartsWithAFastForwardToTheMeasureSetByM) {
    writeScore("tune.p", scoreEvent(Beat, 0));
    press('s', "tune\n");
    // With the first key lost this sets measure 3.
    press('m', "13\n");
    press('z');
    EXPECT_TRUE(player.getState().playing);
    EXPECT_TRUE(player.getState().fastForward);
}

}  // namespace
