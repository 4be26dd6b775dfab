// batonsim played by a MIDI controller (--from) and by the computer keyboard (--keys): what the
// controller plays comes out as the baton's reports, and nothing the controller does keeps the
// simulator from answering the computer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/BatonSimulator.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<platform::ShortMessage>;

// The computer asks whether the baton is there; the baton answers 160 14 0.
const Bytes kAliveQuery{0xAF, 0, 0, 0xA0, 14, 0};
const platform::ShortMessage kAliveAnswer{0xA0, 14, 0};

// batonsim between a computer and a controller, both FIFOs the test writes; what the baton
// sends goes to a file the test reads.
class ControllerStage : public ::testing::Test {
  protected:
    // The FIFOs have to exist before start, because the simulator opens both paths as it comes up.
    ControllerStage() {
        testsupport::makeFifo(dir.file("computer"));
        testsupport::makeFifo(dir.file("pad"));
    }

    // Starts batonsim with the pad as its controller. A non-empty map is written to a file first
    // and passed with --map. On return the simulator has reported that it is reading, so a test
    // may send bytes at once.
    void start(std::vector<std::string> options, const std::string& map = "") {
        if (!map.empty()) {
            testsupport::writeText(dir.file("pad.map"), map);
            options.insert(options.end(), {"--map", dir.file("pad.map")});
        }
        options.insert(options.end(), {"--from", dir.file("pad")});
        simulator = std::make_unique<e2e::BatonSimulator>(dir.file("computer"), dir.file("baton"),
                                                          dir.file("log"), options);
    }

    void play(const Bytes& bytes) { testsupport::writeBytes(dir.file("pad"), bytes); }
    void fromComputer(const Bytes& bytes) { testsupport::writeBytes(dir.file("computer"), bytes); }

    // Decodes the whole file anew on each call, so the result holds everything sent since the
    // start, answers to the computer included.
    Messages sent() const { return e2e::messagesOf(testsupport::readFileBytes(dir.file("baton"))); }

    // What the baton sent before the message, once the message has come.
    Messages sentBefore(const platform::ShortMessage& last) {
        // Filled inside the polling lambda, so that the check and the return value below use the
        // very messages the last poll saw.
        Messages messages;
        testsupport::waitFor([&] {
            messages = sent();
            return !messages.empty() && messages.back() == last;
        });
        // A timeout is reported here with the messages that did come, and the test goes on; the
        // result is then of little use.
        EXPECT_FALSE(messages.empty() || messages.back() != last)
            << testing::PrintToString(messages);
        if (!messages.empty()) {
            messages.pop_back();
        }
        return messages;
    }

    // Sends the alive query and waits for its answer. The count taken beforehand keeps an answer
    // to an earlier query from passing for a new one.
    bool answersTheComputer() {
        const std::size_t before = sent().size();
        fromComputer(kAliveQuery);
        return testsupport::waitFor([&] {
            const Messages messages = sent();
            return messages.size() > before && messages.back() == kAliveAnswer;
        });
    }

    // Declared before the simulator and thus destroyed after it, so the process has ended before
    // the directory's destructor runs.
    testsupport::TempDir dir;
    std::unique_ptr<e2e::BatonSimulator> simulator;
};

// Raw MIDI bytes from the controller and the exact reports they must cause, in order.
struct PlayCase {
    const char* name;
    std::vector<std::string> options;
    const char* map;
    Bytes played;
    Messages reports;
};

// ControllerStage is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ControllerPlays : public ControllerStage, public ::testing::WithParamInterface<PlayCase> {};

// Every case ends with controller 11 at 127, dial 4 by default, to show where it ends.
TEST_P(ControllerPlays, TheBatonsReports) {
    start(GetParam().options, GetParam().map);
    Bytes played = GetParam().played;
    // This message carries its own status byte, so it is read correctly whatever running status
    // the case leaves behind. No case may expect dial 4 at 127 itself, or sentBefore would stop
    // too early.
    played.insert(played.end(), {0xB0, 11, 127});
    play(played);
    EXPECT_EQ(sentBefore({0xA0, 7, 127}), GetParam().reports);
}

// A strike: the trigger value, then x and y where the stick stands (64, 64 at first).
Messages strike(std::uint8_t stick, std::uint8_t value, std::uint8_t x = 64, std::uint8_t y = 64) {
    // Stick 1 reports its strike as kinds 1, 15 and 16, stick 2 as 2, 17 and 18. So strike(2, 20)
    // is 160 2 20, 160 17 64, 160 18 64.
    const std::uint8_t first = stick == 1 ? 1 : 2;
    const std::uint8_t second = stick == 1 ? 15 : 17;
    // The sum second + 1 is an int, which the braces would refuse to narrow without the cast.
    return {{0xA0, first, value}, {0xA0, second, x}, {0xA0, std::uint8_t(second + 1), y}};
}

Messages joined(std::initializer_list<Messages> parts) {
    Messages all;
    for (const Messages& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const platform::ShortMessage kNextScore{0xA0, 3, 1};
const platform::ShortMessage kSilence{0xA0, 3, 0};

// The channel does not matter: 0x99 strikes like 0x90. A note-on with velocity 0 is a note-off.
// Key ranges include both ends, so 60 and 72 strike stick 2 while 59 and 73 strike stick 1. Pedal
// values 127, 100, 0, 64 press twice, as 100 comes while the pedal is still down. A controller
// mapped to a strike behaves alike: 70 strikes, 80 does not, 0 lets go, 127 strikes again. In the
// last case the real-time bytes 0xF8 and 0xFE fall inside a note-on and must not break it.
const PlayCase kPlayCases[] = {
    {"NoteOnStrikesStickOneWithItsVelocity", {}, "", {0x90, 60, 100}, strike(1, 100)},
    {"NoteOnsInRunningStatusStrikeEach",
     {},
     "",
     {0x99, 36, 90, 38, 70},
     joined({strike(1, 90), strike(1, 70)})},
    {"NoteOffsStrikeNothing", {}, "", {0x80, 60, 64, 0x90, 60, 0}, {}},
    {"KeysOfTheSecondRangeStrikeStickTwo",
     {"--stick2-keys", "60-72"},
     "",
     {0x90, 59, 10, 0x90, 60, 20, 0x90, 72, 30, 0x90, 73, 40},
     joined({strike(1, 10), strike(2, 20), strike(2, 30), strike(1, 40)})},
    {"DefaultControllersTurnTheDials",
     {},
     "",
     {0xB0, 1, 10, 0xB0, 7, 20, 0xB3, 10, 30, 0xB0, 2, 99},
     {{0xA0, 4, 10}, {0xA0, 5, 20}, {0xA0, 6, 30}}},
    {"DialOptionTakesTheDialFromItsDefault",
     {"--dial", "1=74"},
     "",
     {0xB0, 74, 42, 0xB0, 1, 9, 0xB0, 7, 5},
     {{0xA0, 4, 42}, {0xA0, 5, 5}}},
    {"StickControllersMoveWhereTheStickStrikes",
     {"--stick-cc", "x1=16", "--stick-cc", "y1=17"},
     "",
     {0xB0, 16, 10, 0xB0, 17, 20, 0x90, 61, 80},
     strike(1, 80, 10, 20)},
    {"SustainPedalGoingDownPressesNextScoreOnce",
     {},
     "",
     {0xB0, 64, 127, 0xB0, 64, 100, 0xB0, 64, 0, 0xB0, 64, 64},
     {kNextScore, kNextScore}},
    {"SilenceKeyPressesTheSilenceSwitch",
     {"--silence-key", "36"},
     "",
     {0x90, 36, 100, 0x90, 37, 100},
     joined({{kSilence}, strike(1, 100)})},
    {"MapRulesAct",
     {},
     "# a drum pad\n"
     "note 36 strike 2   # the kick\n"
     "note 40-42 dial 3\n"
     "\n"
     "cc 20 strike 1\n"
     "cc 21 z1\n"
     "note 50 switch 5\n"
     "note 51 silence\n"
     "cc 64 ignore\n",
     {0x90, 36,   90, 0x90, 41,   33, 0xB0, 20,   70, 0xB0, 20,   80, 0xB0, 20,
      0,    0xB0, 20, 127,  0x90, 50, 1,    0x90, 51, 1,    0xB0, 64, 127},
     joined({strike(2, 90),
             {{0xA0, 6, 33}},
             strike(1, 70),
             strike(1, 127),
             {{0xA0, 3, 5}, kSilence}})},
    {"MapRulesOverrideTheOptions",
     {"--stick2-keys", "60-72"},
     "note 61 strike 1\n",
     {0x90, 60, 1, 0x90, 61, 2},
     joined({strike(2, 1), strike(1, 2)})},
    {"StrayDataAndExclusiveDumpsAreSkipped",
     {},
     "",
     {60, 100, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x43, 60, 100, 0x90, 0xF8, 62, 0xFE, 50},
     strike(1, 50)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControllerPlays, ::testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerStage, StickControllersShowInThePositionReports) {
    // The short report interval keeps the wait below brief.
    start({"--stick-cc", "z2=18", "--report-ms", "10"});
    play({0xB0, 18, 55});
    fromComputer({0xAF, 0, 0, 0xA0, 17, 127});
    EXPECT_TRUE(testsupport::waitFor([&] {
        // Polling goes on until the newest report is z2, kind 13, at 55, so a round sent before
        // the controller's value arrived does no harm.
        const Messages messages = sent();
        return messages.size() >= 6 && messages.back() == platform::ShortMessage{0xA0, 13, 55};
    }));
}

// Whatever the controller sends, and even when it goes away, the computer is answered and
// the typed commands still play.
TEST_F(ControllerStage, EndlessExclusiveDumpLeavesTheAnswers) {
    start({});
    Bytes dump{0xF0};
    // Five thousand data bytes with no 0xF7 keep the exclusive message open, so the query is sent
    // while the simulator is still inside the dump.
    dump.insert(dump.end(), 5000, 0x11);
    play(dump);
    EXPECT_TRUE(answersTheComputer());
    // The 0xF7 ends the dump, and the note after it must strike as usual.
    play({0xF7, 0x90, 60, 99});
    // The y report, kind 16, closes a strike of stick 1, so the message before it has to be the x
    // report at 64.
    EXPECT_EQ(sentBefore({0xA0, 16, 64}).back(), (platform::ShortMessage{0xA0, 15, 64}));
}

TEST_F(ControllerStage, ControllerThatHangsUpLeavesTheAnswers) {
    // A pseudo-terminal in raw mode stands in for a serial line whose device goes away.
    const int line = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_TRUE(line >= 0 && ::grantpt(line) == 0 && ::unlockpt(line) == 0);
    // Copied into a string at once, as ptsname returns a buffer that a later call may overwrite.
    const std::string device = ::ptsname(line);
    const int end = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    // Without raw mode the terminal would hold input back until a newline and could alter control
    // bytes, so the three MIDI bytes would not arrive as they are.
    termios raw{};
    ::tcgetattr(end, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(end, TCSANOW, &raw);
    simulator = std::make_unique<e2e::BatonSimulator>(dir.file("computer"), dir.file("baton"),
                                                      dir.file("log"),
                                                      std::vector<std::string>{"--from", device});
    ::close(end);
    const Bytes noteOn{0x90, 60, 77};
    ASSERT_EQ(::write(line, noteOn.data(), noteOn.size()), 3);
    // Waits for the last report of the strike, which proves that the line worked and was read
    // before it is closed.
    sentBefore({0xA0, 16, 64});
    ::close(line);
    EXPECT_TRUE(answersTheComputer());
    // Typed commands come through the simulator's standard input and must still play after the
    // controller has gone. This one gives kinds 2, 17 and 18, and the check below waits for the
    // last of them.
    simulator->command("strike 2 5");
    EXPECT_EQ(sentBefore({0xA0, 18, 64}).back(), (platform::ShortMessage{0xA0, 17, 64}));
}

// A bad map or control option: one line that says what is wrong and where, and no simulator.
struct BadRule {
    const char* name;
    std::vector<std::string> options;
    const char* map;  // null: no map
    const char* error;
    // In these cases 1 stands for a bad map, a map that cannot be read or a controller that is not
    // there, and 2 for a wrong use of the options.
    int status;
};

class BadRules : public ::testing::TestWithParam<BadRule> {};

TEST_P(BadRules, SayWhatIsWrongOnOneLineAndEnd) {
    testsupport::TempDir dir;
    testsupport::makeFifo(dir.file("computer"));
    std::vector<std::string> arguments = GetParam().options;
    if (GetParam().map != nullptr) {
        testsupport::writeText(dir.file("pad.map"), GetParam().map);
        // Named relative to the directory the program runs in, because the error quotes the path
        // as given and the expected text could not contain the temporary directory's name.
        arguments.insert(arguments.end(), {"--map", "pad.map"});
    }
    arguments.insert(arguments.end(), {"computer", "baton"});
    e2e::PtyProgram program(BATONSIM_BINARY, {{"KOVEX_MIDI_API", "none"}, {"KOVEX_MIDI_IN", ""}},
                            dir.path(), arguments);
    EXPECT_EQ(program.waitForExit(), GetParam().status);
    // The whole screen is compared, so a second line or any other output fails the case as well.
    EXPECT_EQ(program.screen(), std::string(GetParam().error) + "\n");
}

const BadRule kBadRules[] = {
    {"UnknownAction",
     {"--from", "computer"},
     "note 36 stirke 1\n",
     "batonsim: pad.map line 1: the action must be strike, dial, x1 to z2, next, silence, "
     "switch or ignore, not \"stirke\"; see batonsim --help",
     1},
    {"KeyOutOfRange",
     {"--from", "computer"},
     "# drums\n\nnote 128 strike 1\n",
     "batonsim: pad.map line 3: the key must be a number from 0 to 127, not \"128\"; see "
     "batonsim --help",
     1},
    {"RangeDownwards",
     {"--from", "computer"},
     "note 72-60 strike 2\n",
     "batonsim: pad.map line 1: the range 72-60 runs downwards; give its lower end first; see "
     "batonsim --help",
     1},
    {"StickMissing",
     {"--from", "computer"},
     "cc 1 dial 2\nnote 36 strike\n",
     "batonsim: pad.map line 2: the stick is missing, a number from 1 to 2; see batonsim --help",
     1},
    {"WordAfterTheRule",
     {"--from", "computer"},
     "cc 1 x1 5\n",
     "batonsim: pad.map line 1: nothing follows x1, yet \"5\" does; see batonsim --help",
     1},
    {"UnknownSource",
     {"--from", "computer"},
     "pad 36 strike 1\n",
     "batonsim: pad.map line 1: a rule starts with note or cc, not \"pad\"; see batonsim --help",
     1},
    {"MapMissing",
     {"--from", "computer", "--map", "nowhere.map"},
     nullptr,
     "batonsim: cannot read the map nowhere.map",
     1},
    {"DialOutOfRange",
     {"--from", "computer", "--dial", "5=20"},
     nullptr,
     "batonsim: --dial 5=20: the dial must be a number from 1 to 4, not \"5\"",
     2},
    {"MapWithoutController",
     {"--stick2-keys", "60-72"},
     nullptr,
     "batonsim: --stick2-keys works only with --from; give both; try 'batonsim --help'",
     2},
    {"ControllerNotThere",
     {"--from", "nanoKEY"},
     nullptr,
     "batonsim: no MIDI input named \"nanoKEY\"; the inputs are: none (is the controller "
     "plugged in?)",
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadRules, ::testing::ValuesIn(kBadRules),
                         [](const auto& info) { return std::string(info.param.name); });

// --keys in a terminal: the keys play the baton without Enter, and every way out gives the
// terminal back as it was.
struct KeysEnding {
    const char* name;
    const char* keys;  // typed last; null: the signal instead
    // Read only when keys is null; the other cases leave it at 0.
    int signal;
    int status;
};

class KeysPlayTheBaton : public ::testing::TestWithParam<KeysEnding> {};

TEST_P(KeysPlayTheBaton, AndGiveTheTerminalBackOnTheWayOut) {
    testsupport::TempDir dir;
    testsupport::makeFifo(dir.file("computer"));
    // The beat value is what the strike keys play with, hence the 90 in both expected strikes.
    e2e::PtyProgram program(BATONSIM_BINARY, {{"KOVEX_MIDI_API", "none"}}, dir.path(),
                            {"--keys", "--beat-value", "90", "computer", "baton"});
    // Keys typed sooner could meet a terminal that still gathers whole lines and echoes them
    // itself.
    ASSERT_TRUE(program.waitForText("batonsim: keys: ")) << program.screen();
    const auto sentBaton = [&] {
        return e2e::messagesOf(testsupport::readFileBytes(dir.file("baton")));
    };
    // Space strikes stick 1, Enter strikes stick 2, n is the next score and s is silence. The
    // colon opens a command line in which the same keys are plain text: "dial 2 77x" loses its x
    // to the delete key, and Enter then sends dial 2 at 77, which is kind 5.
    program.type(" \nns:dial 2 77x\x7f\n");
    const Messages expected =
        joined({strike(1, 90), strike(2, 90), {kNextScore, kSilence, {0xA0, 5, 77}}});
    EXPECT_TRUE(testsupport::waitFor([&] { return sentBaton() == expected; }))
        << testing::PrintToString(sentBaton());
    // The erased x shows up as backspace, blank, backspace, the usual way to wipe one character
    // from a terminal.
    EXPECT_TRUE(program.waitForText(":dial 2 77x\b \b\n")) << program.screen();
    if (GetParam().keys != nullptr) {
        program.type(GetParam().keys);
    } else {
        program.sendSignal(GetParam().signal);
    }
    EXPECT_EQ(program.waitForExit(), GetParam().status) << program.screen();
    // The local flags hold echo and line mode, the settings a user would miss if the program left
    // the terminal changed.
    EXPECT_EQ(program.currentSettings().c_lflag, program.initialSettings().c_lflag);
}

// Ending by a signal gives 128 plus its number, whether it comes from Ctrl-C typed as byte 3 or is
// sent to the process; the quit key gives 0.
INSTANTIATE_TEST_SUITE_P(Endings, KeysPlayTheBaton,
                         ::testing::Values(KeysEnding{"QuitKey", "q", 0, 0},
                                           KeysEnding{"InterruptKey", "\x03", 0, 128 + SIGINT},
                                           KeysEnding{"Terminate", nullptr, SIGTERM,
                                                      128 + SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
