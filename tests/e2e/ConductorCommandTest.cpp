#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using e2e::ConductorStage;
using e2e::MidiMessage;
using e2e::NamedCase;
using Clock = std::chrono::steady_clock;

// Printed by the second menu only, so it marks the end of what a key printed before it.
const char* const kMoreCommandsTitle = "Radio Drum Kovex Interface version 12/30/97 by";

struct KeyCase : NamedCase {
    const char* keys;
    const char* printed;                // everything the keys print
    std::vector<std::uint8_t> toBaton;  // everything they send the baton
};

class ShellKey : public ConductorStage, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ShellKey, PrintsItsLineAndSendsItsCommand) {
    startReady();
    const std::size_t sentBefore = batonBytes().size();
    const std::string printed =
        printedAfter(std::string(GetParam().keys) + "M", kMoreCommandsTitle);
    EXPECT_EQ(printed.substr(0, printed.find("\n╔") + 1), std::string(GetParam().printed) + "\n");
    const std::vector<std::uint8_t> bytes = batonBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + sentBefore, bytes.end()),
              GetParam().toBaton);
}

const char* const kCentered = "baton 2 centered at current x and y position.\n";
const char* const kUnknown =
    "UNKNOWN COMMAND \ntype NEXT COMMAND  (type Q to quit, type ? to print list of commands)\n";

INSTANTIATE_TEST_SUITE_P(
    Keys, ShellKey,
    ::testing::Values(
        KeyCase{"CenterStick1", "!", kCentered, {175, 0, 0, 160, 14, 4}},
        KeyCase{"CenterStick2SaysTheSame", "@", kCentered, {175, 0, 0, 160, 14, 5}},
        KeyCase{"IncreaseZ", "#", "", {175, 0, 0, 160, 14, 6}},
        KeyCase{"DecreaseZ", "$", "", {175, 0, 0, 160, 14, 7}},
        KeyCase{"IncreaseXY", "%", "", {175, 0, 0, 160, 14, 8}},
        KeyCase{"DecreaseXY", "^", "", {175, 0, 0, 160, 14, 9}},
        KeyCase{"StickLevels",
                "L",
                "Trigger levels of batons set to current positions.\n",
                {175, 0, 0, 160, 14, 3}},
        KeyCase{"ReportingOff", "R", "Position Reporting turned OFF.\n", {175, 0, 0, 160, 17, 0}},
        KeyCase{"ReportingBackOn",
                "RR",
                "Position Reporting turned OFF.\nPosition Reporting turned ON.\n",
                {175, 0, 0, 160, 17, 0, 175, 0, 0, 160, 17, 127}},
        KeyCase{"ErrorPrint", "E", "Radio Drum MIDI input error print is ON\n", {}},
        KeyCase{"ErrorPrintBackOff",
                "EE",
                "Radio Drum MIDI input error print is ON\n"
                "Radio Drum MIDI input error print is OFF\n",
                {}},
        KeyCase{"OutputTraceTracesTheBaton",
                "X!",
                "MIDI output trace is ON.\n(af:0,0)(a0:14,4)baton 2 centered at current x and y "
                "position.\n",
                {175, 0, 0, 160, 14, 4}},
        KeyCase{"InputTrace", "Y", "MIDI input trace is ON.\n", {}},
        KeyCase{"WriteCalibrationAsksForTheDump",
                "W",
                "",
                {175, 0, 0, 160, 17, 0, 175, 0, 0, 160, 16, 0}},
        KeyCase{"SilenceSendsNothingToTheBaton", "S", "Silencing synthesizer ... done.\n", {}},
        KeyCase{"UnlistedCapitalReachesTheConductor", "F", kUnknown, {}},
        KeyCase{"LowercaseReachesTheConductor", "q", kUnknown, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConductorStage, SilenceTurnsSustainAndNotesOffOnEveryChannel) {
    startReady();
    const std::size_t before = synthMessages().size();
    program->type("S");
    ASSERT_TRUE(program->waitForText("Silencing synthesizer ... done.\n")) << program->screen();
    const std::vector<MidiMessage> messages = synthMessages();
    ASSERT_EQ(messages.size(), before + 32);
    for (int i = 0; i < 16; ++i) {
        const int channel = (i + 15) % 16;
        const MidiMessage& sustain = messages[before + 2 * i];
        const MidiMessage& notesOff = messages[before + 2 * i + 1];
        EXPECT_EQ(sustain.status, 0xb0 + channel);
        EXPECT_EQ(sustain.data1, 64);
        EXPECT_EQ(notesOff.status, 0xb0 + channel);
        EXPECT_EQ(notesOff.data1, 123);
    }
}

// The synthesizer and the other computer trace their output exactly when the baton does.
TEST_F(ConductorStage, OutputTraceIsCopiedToTheSynthesizerAndBack) {
    startReady();
    program->type("XS");
    ASSERT_TRUE(program->waitForText("MIDI output trace is ON.\n")) << program->screen();
    EXPECT_TRUE(program->waitForText("Silencing synthesizer ...(bf:64,0)(bf:123,0)"))
        << program->screen();
    program->type("XS");
    ASSERT_TRUE(program->waitForText("MIDI output trace is OFF.\n")) << program->screen();
    EXPECT_TRUE(program->waitForText("Silencing synthesizer ... done.\n")) << program->screen();
}

TEST_F(ConductorStage, InputTraceIsCopiedToTheOtherComputer) {
    startReady();
    program->type("Y");
    ASSERT_TRUE(program->waitForText("MIDI input trace is ON.\n")) << program->screen();
    testsupport::writeBytes(work("otherin"), {0x90, 60, 100});
    EXPECT_TRUE(program->waitForText("[90:60,100]")) << program->screen();
}

TEST_F(ConductorStage, AliveOnlyWhenTheBatonAnswers) {
    startReady();
    program->type("A");
    ASSERT_TRUE(program->waitForText("Radio Baton is dead.\n")) << program->screen();
    startSimulator();
    program->type("A");
    EXPECT_TRUE(program->waitForText("Radio Baton is alive.\n")) << program->screen();
}

TEST_F(ConductorStage, PortCommandOffersTheDeviceInUseAndTakesIt) {
    startReady();
    program->type("I");
    ASSERT_TRUE(
        program->waitForText("radio drum MIDI input is currently set to device: 0\n"
                             "Choose one of the following MIDI input ports for Baton "
                             "communication:\n\t0 = Baton in\nType port number choice here: "))
        << program->screen();
    program->type("0\n");
    EXPECT_TRUE(program->waitForText("radio drum input is now set to: 0\n")) << program->screen();
}

// B and P are the loop's own: they switch the displays and never reach the conductor.
TEST_F(ConductorStage, DisplayKeysSwitchBetweenTheBufAndPositionLines) {
    startSimulator();
    startReady();
    program->type("B");
    ASSERT_TRUE(program->waitForText("\r")) << program->screen();
    program->type("B");
    ASSERT_TRUE(program->waitForText("\n")) << program->screen();
    program->type("P");
    ASSERT_TRUE(program->waitForText("\rStick1: ")) << program->screen();
    // Straight over to the buf display, on the same line.
    program->type("B");
    ASSERT_TRUE(testsupport::waitFor([&] {
        const std::string& screen = program->screen();
        const std::size_t last = screen.rfind("\r");
        return last != std::string::npos && screen.compare(last, 9, "\rStick1: ") != 0 &&
               screen.find('\n', last) == std::string::npos && screen.size() > last + 4;
    })) << program->screen();
    const std::string& screen = program->screen();
    EXPECT_EQ(screen.find('\n', screen.rfind("Stick1: ")), std::string::npos);
    EXPECT_EQ(screen.find("UNKNOWN COMMAND"), std::string::npos);
}

// The display clock starts when the key is read, so the first line can only come a full period
// after the key was typed; a loaded machine can only make it later.
TEST_F(ConductorStage, FirstDisplayLineComesNoSoonerThanItsPeriod) {
    startSimulator();
    startReady();
    const auto typed = std::chrono::steady_clock::now();
    program->type("P");
    ASSERT_TRUE(program->waitForText("\rStick1: ")) << program->screen();
    const auto shown = std::chrono::steady_clock::now();
    // 199: the program counts whole milliseconds.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(shown - typed).count(), 199);
}

TEST_F(ConductorStage, NoiseMeasurementEndsWithTheDeviationOfEveryRegister) {
    startSimulator();
    startReady();
    program->type("V");
    ASSERT_TRUE(program->waitForText("buffnoise= ", 30000)) << program->screen();
    ASSERT_TRUE(program->waitForText("\n")) << program->screen();
    const std::string& screen = program->screen();
    const std::size_t from = screen.rfind("buffnoise= ") + 11;
    std::istringstream line(screen.substr(from, screen.find('\n', from) - from));
    int deviation = 0;
    int count = 0;
    while (line >> deviation) {
        ++count;
    }
    EXPECT_EQ(count, 16) << screen.substr(from);
}

struct TimedNote {
    int channel;
    int key;
    Clock::time_point heard;
};

// The note-ons that reach the synthesizer, each with the moment the test saw it.
class SynthListener {
  public:
    explicit SynthListener(ConductorStage& stage) : stage(stage) {}

    void listenFor(std::chrono::milliseconds time) {
        listenUntil(Clock::now() + time, [] { return false; });
    }

    bool waitForNotes(std::size_t count) {
        listenUntil(Clock::now() + std::chrono::seconds(10), [&] { return notes.size() >= count; });
        return notes.size() >= count;
    }

    std::vector<TimedNote> notes;

  private:
    template <typename Done>
    void listenUntil(Clock::time_point deadline, Done done) {
        while (!done() && Clock::now() < deadline) {
            const std::vector<MidiMessage> messages = stage.synthMessages();
            for (; seen < messages.size(); ++seen) {
                if (messages[seen].isNoteOn()) {
                    notes.push_back(
                        {messages[seen].status & 0x0f, messages[seen].data1, Clock::now()});
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    ConductorStage& stage;
    std::size_t seen = 0;
};

class ConductedScore : public ConductorStage {
  protected:
    // The song of score1.p, on the strikes of batonsim's stick 1 a second apart.
    void conductFourBeats(SynthListener& listener) {
        simulator->command("switch 1");
        ASSERT_TRUE(program->waitForText("SCORE1       \nmeasure= 1 ")) << program->screen();
        for (int beat = 0; beat < 4; ++beat) {
            simulator->command("strike 1 100");
            listener.listenFor(std::chrono::milliseconds(kBeatMs));
        }
        ASSERT_TRUE(listener.waitForNotes(9)) << program->screen();
    }

    static constexpr int kBeatMs = 1000;
};

TEST_F(ConductedScore, StrikesPlayTheNotesInOrderAtTheTempoTheySet) {
    startSimulator();
    startReady();
    SynthListener listener(*this);
    conductFourBeats(listener);
    // Beat 1: the strings' chord and the melody's g4; beat 2: e4, and f4 half a beat later;
    // beat 3: g4; beat 4: the next chord and a4.
    const std::vector<std::pair<int, int>> expected{{1, 48}, {1, 55}, {1, 64}, {0, 67}, {0, 64},
                                                    {0, 65}, {0, 67}, {1, 41}, {1, 57}};
    std::vector<std::pair<int, int>> heard;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        heard.emplace_back(listener.notes[i].channel, listener.notes[i].key);
    }
    EXPECT_EQ(heard, expected);
    // Half of the second's 24 ticks, at the tempo of strikes a second apart. Too soon means the
    // strikes set no tempo (a tick is then one millisecond). A busy machine delays notes by
    // moments, so the upper bound stays far off: it catches only a tempo ten times too slow.
    const auto halfBeat = std::chrono::duration_cast<std::chrono::milliseconds>(
                              listener.notes[5].heard - listener.notes[4].heard)
                              .count();
    EXPECT_GT(halfBeat, kBeatMs / 2 - 250);
    EXPECT_LT(halfBeat, kBeatMs * 5);
}

// Between passes the program sleeps until input or timed work: after a while of waiting at a
// beat, with the baton's position reports coming all the while, a strike still releases it, a
// key is handled and the ending signal leaves no note sounding.
TEST_F(ConductedScore, AfterIdlingAtABeatAStrikeAKeyAndTheEndingSignalAreAnswered) {
    startSimulator();
    startReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    simulator->command("strike 1 100");
    EXPECT_TRUE(testsupport::waitFor([&] { return !e2e::soundingNotes(synthMessages()).empty(); }))
        << program->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    program->type("?");
    EXPECT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(), 128 + SIGTERM) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty());
}

// A fault check with a wide margin, not a measurement: a loop that spins takes the whole two
// seconds.
TEST_F(ConductorStage, IdlingAtABeatWhileTheBatonReportsTakesLittleProcessorTime) {
    startSimulator();
    startReady();
    const double before = program->cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_LT(program->cpuSeconds() - before, 0.2);
}

// Q, and each ending signal, leave through the same closing steps: reporting off to the baton
// and every note ended.
struct Ending : NamedCase {
    int signal;  // 0: the Q key
    int status;
};

class ConductorEnding : public ConductedScore, public ::testing::WithParamInterface<Ending> {};

TEST_P(ConductorEnding, TurnsReportingOffAndLeavesNoNoteSounding) {
    startSimulator();
    startReady();
    simulator->command("strike 1 100");
    ASSERT_TRUE(testsupport::waitFor([&] { return !e2e::soundingNotes(synthMessages()).empty(); }))
        << program->screen();
    if (GetParam().signal == 0) {
        program->type("Q");
    } else {
        program->sendSignal(GetParam().signal);
    }
    ASSERT_EQ(program->waitForExit(), GetParam().status) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty());
    const std::vector<std::uint8_t> bytes = batonBytes();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 3, bytes.end()),
              (std::vector<std::uint8_t>{160, 17, 0}));
    const std::string& screen = program->screen();
    EXPECT_EQ(screen.substr(screen.size() - 1), "\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, ConductorEnding,
                         ::testing::Values(Ending{"QuitKey", 0, 0},
                                           Ending{"Terminate", SIGTERM, 128 + SIGTERM},
                                           Ending{"HangUp", SIGHUP, 128 + SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A score by the clock, one note to a measure: Measure, 60, Measure, 62, Measure, 64, Measure, 65.
std::vector<std::uint8_t> noteAMeasureScore() {
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t key : {60, 62, 64, 65}) {
        const std::vector<std::uint8_t> measureThenNote{3, 36, 0, 6, 22, 0, 1, key, 100};
        bytes.insert(bytes.end(), measureThenNote.begin(), measureThenNote.end());
    }
    return bytes;
}

// The m prompt reads a number as a formatted read does: "3x" is 3, and the x reaches no key.
TEST_F(ConductorStage, StartMeasureTakesTheNumberAWordStartsWith) {
    testsupport::writeBytes(work("named.p"), noteAMeasureScore());
    startReady();
    ASSERT_FALSE(printedAfter("bsnamed\n", "playing existing .p file \n").empty())
        << program->screen();
    const std::size_t before = synthMessages().size();
    const std::string printed = printedAfter("m-3x\nz", "measure= 4 ");
    ASSERT_FALSE(printed.empty()) << program->screen();
    EXPECT_EQ(printed.find("UNKNOWN COMMAND"), std::string::npos) << printed;
    std::vector<int> heard;
    // The score's last note ends the listening.
    ASSERT_TRUE(testsupport::waitFor([&] {
        heard.clear();
        const std::vector<MidiMessage> messages = synthMessages();
        for (std::size_t i = before; i < messages.size(); ++i) {
            if (messages[i].isNoteOn()) {
                heard.push_back(messages[i].data1);
            }
        }
        return !heard.empty() && heard.back() == 65;
    })) << program->screen();
    EXPECT_EQ(heard, (std::vector<int>{64, 65}));
}

}  // namespace
