/*
 * Runs the real rillando binary in a pseudo-terminal and checks from outside what it prints, what
 * it sends and how it ends. In the fixture, strike() writes notes into a FIFO the program reads as
 * its input device, sent() parses the file it writes as its synthesizer, and program types keys
 * and waits for screen text. A test calls start() or startReady() first, because program is null
 * until then. Text waits move forward through the screen, so they also check order, while sent()
 * reads the output from its beginning at each call. Tests of --record look at the take file as
 * well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/MidiMessages.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::readFileBytes;

using e2e::messagesOf;
using e2e::soundingNotes;
using Message = e2e::MidiMessage;

// Long enough for the program to settle into its sleep between passes.
void idle(int milliseconds = 1000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// rillando with synthesizer outputs "Synth A", "Synth B", ... on files and inputs "Keys A",
// "Keys B", ... on FIFOs the test plays into.
class Rillando : public ::testing::Test {
  protected:
    // The device lists are built before the program starts, so the FIFOs it is to open are already
    // there. A count of 0 gives an empty list. A second call in one test replaces the earlier
    // program, which is killed if it still runs.
    void start(int outputs, int inputs, const std::vector<std::string>& arguments = {}) {
        program = std::make_unique<e2e::PtyProgram>(
            RILLANDO_BINARY,
            e2e::PtyProgram::Environment{{"KOVEX_MIDI_API", "none"},
                                         {"KOVEX_MIDI_OUT", devices("Synth", "synth", outputs)},
                                         {"KOVEX_MIDI_IN", devices("Keys", "keys", inputs)}},
            dir.path(), arguments);
    }
    void startReady(const std::vector<std::string>& arguments = {}) {
        start(1, 1, arguments);
        // The wait moves past the menu, so whatever a test waits for next must have been printed
        // after it.
        ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    }

    // Builds the value of a device variable, entries parted by semicolons: devices("Synth",
    // "synth", 2) gives "Synth A=" and the path of synth0, then ";Synth B=" and the path of
    // synth1. Output files are not created here, so a test can take a missing synth0 as proof that
    // the output was never opened.
    std::string devices(const std::string& name, const std::string& file, int count) {
        std::string list;
        for (int i = 0; i < count; ++i) {
            const std::string path = dir.file(file + std::to_string(i));
            // A test may start the program more than once, and a FIFO cannot be made where one
            // exists already, so the one from the earlier start is used again.
            if (file == "keys" && !std::filesystem::exists(path)) {
                testsupport::makeFifo(path);
            }
            // The cast is needed because 'A' + i is an int, which cannot be appended to a string
            // as a letter.
            list += (i > 0 ? ";" : "") + name + " " + static_cast<char>('A' + i) + "=" + path;
        }
        return list;
    }
    std::vector<Message> sent(int output = 0) {
        return messagesOf(readFileBytes(dir.file("synth" + std::to_string(output))));
    }
    // The status 0x90 is a note-on on the first channel. With velocity 0 the same three bytes mean
    // a note-off by MIDI convention.
    void strike(int key, int velocity, int input = 0) {
        testsupport::writeBytes(
            dir.file("keys" + std::to_string(input)),
            {0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
    }
    // Counts from the start of the output file, so count is the total since that file began and
    // not the number of new notes. More than count is accepted too, because a sweep may send
    // further notes between two looks.
    bool waitForNoteOns(std::size_t count, int output = 0) {
        return testsupport::waitFor([&] {
            std::size_t notes = 0;
            for (const Message& m : sent(output)) {
                notes += m.isNoteOn() ? 1 : 0;
            }
            return notes >= count;
        });
    }
    // The output is read only after the exit, when the program can add nothing more to it. Just
    // output 0 is checked: a test that plays on another output learns nothing here about notes
    // left sounding there.
    void quit() {
        program->type("Q");
        EXPECT_EQ(program->waitForExit(), 0) << program->screen();
        EXPECT_TRUE(soundingNotes(sent()).empty());
    }

    // The last line of the menu, so that finding it means the whole menu has been printed.
    static constexpr const char* kMenuBottom =
        "╚═════════════════════════════════════════════════════════════════════════════╝";

    // Declared before program and so destroyed after it: a program still running is killed while
    // its folder, files and FIFOs are still there.
    testsupport::TempDir dir;
    std::unique_ptr<e2e::PtyProgram> program;
};

TEST_F(Rillando, OneDeviceEachStartsWithoutADialogAtTheMenu) {
    startReady();
    const std::string& screen = program->screen();
    EXPECT_EQ(screen.find("Choose one of"), std::string::npos);
    EXPECT_EQ(screen.find("Type port number"), std::string::npos);
    const std::string menuStart =
        "\n╔═════════════════════════════════════════════════════════════════════════════╗\n"
        "║   UPPERCASE COMMANDS :: SynthKovex Interface :: Music 220 :: Winter 1998    ║\n"
        "╟─────────────────────────────────────────────────────────────────────────────╢\n"
        "║   D = print a description of this program given by the programmer           ║\n";
    // Searching backwards from position 0 can match only at position 0, so this asks that the
    // screen begins with the menu and nothing was printed before it.
    EXPECT_EQ(screen.rfind(menuStart, 0), 0u) << screen;
    EXPECT_NE(screen.find("║   I = set MIDI in port for synth      O = set MIDI out port for "
                          "synth       ║\n"),
              std::string::npos);
    quit();
}

// Everything sent to the synthesizer, the reset at the end included, each at its time.
TEST_F(Rillando, RecordsEverySweepItSends) {
    startReady({"--record", dir.file("take.mid")});
    program->type(std::string(14, '['));
    // The rate starts at 300 and each bracket key changes it by 20, so fourteen presses give 300 -
    // 14 * 20 = 20. The line end in the text matters: without it the wait would already be met by
    // "Rate = 200", after five presses.
    ASSERT_TRUE(program->waitForText("Rate = 20\n"));
    strike(90, 100);
    // A sweep from key 90 ends at key 96, which makes seven notes.
    ASSERT_TRUE(waitForNoteOns(7));
    quit();
    const auto recording = e2e::recordingOf(dir.file("take.mid"));
    ASSERT_TRUE(recording.has_value());
    EXPECT_EQ(e2e::messagesOf(*recording), sent());
    std::vector<std::uint32_t> onsets;
    for (const e2e::RecordedEvent& event : *recording) {
        if (event.message.isNoteOn()) {
            onsets.push_back(event.ms);
        }
    }
    // Must hold before the next check, since front() and back() of an empty list are undefined.
    ASSERT_EQ(onsets.size(), 7u);
    // Each note at the moment it went out, not all at the moment of writing: six steps of the
    // 20 ms rate apart, give or take the scheduler's 10 ms ticks.
    EXPECT_GE(onsets.back() - onsets.front(), 6u * 20 / 2);
}

TEST_F(Rillando, UnwritableRecordingIsRefusedBeforeAnyDeviceOpens) {
    start(1, 1, {"--record", dir.file("no/such/take.mid")});
    ASSERT_EQ(program->waitForExit(), 1);
    EXPECT_EQ(program->screen(), "rillando: --record: cannot write " +
                                     dir.file("no/such/take.mid") +
                                     ": no such file or directory; name a file in a folder "
                                     "you can write to\n");
    // The input FIFO is made by the test itself, so only the output file can show whether a device
    // was opened.
    EXPECT_FALSE(std::filesystem::exists(dir.file("synth0")));
}

// Counts occurrences that do not overlap, going on behind each one found. The part must not be
// empty, or the search would stay at one place for ever.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
        ++count;
    }
    return count;
}

// A disk full from the start is told as a full disk, before any device opens.
TEST_F(Rillando, ARecordingOnAFullDiskIsRefusedSayingTheDiskIsFull) {
    std::filesystem::create_directory(dir.file("disk"));
    testsupport::SmallDisk disk(dir.file("disk"), 64);
    // Where the small disk cannot be set up, the test is skipped with the reason and does not
    // fail.
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    // Filled before the start, so that the very first attempt to write the take finds no room.
    disk.fill();
    const std::string take = dir.file("disk/take.mid");
    start(1, 1, {"--record", take});
    ASSERT_EQ(program->waitForExit(), 1);
    EXPECT_EQ(program->screen(), "rillando: --record: cannot write " + take +
                                     ": no space left on device; free some space there, or "
                                     "record to another disk\n");
    // The refusal must not leave an empty take behind, which would stand in the way of the same
    // command later.
    EXPECT_FALSE(std::filesystem::exists(take));
    EXPECT_FALSE(std::filesystem::exists(dir.file("synth0")));
}

// One case of the filling disk: whether room comes back in time, and the exit status and closing
// words that follow from it.
struct FillingDisk {
    const char* name;
    bool roomAtTheEnd;  // whether space is freed before the last save
    int status;
    const char* lastLine;  // TAKE stands for the take's path
};
// GoogleTest prints a parameter with this operator, so a failure names the case where it would
// otherwise show raw bytes.
std::ostream& operator<<(std::ostream& os, const FillingDisk& c) {
    return os << c.name;
}

class RillandoOnAFillingDisk : public Rillando,
                               public ::testing::WithParamInterface<FillingDisk> {};

// The disk fills while the take grows: the failed save is told at once and once, though it is
// tried every second; the take on disk stays the last complete one; the end says whether the
// take was saved whole, and a take that was not ends the program with status 1.
TEST_P(RillandoOnAFillingDisk, SaysSoAtOnceOnceAndAtTheEnd) {
    std::filesystem::create_directory(dir.file("disk"));
    testsupport::SmallDisk disk(dir.file("disk"), 64);
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    const std::string take = dir.file("disk/take.mid");
    startReady({"--record", take});
    // Only after the menu is up: on a disk already full the program would refuse the recording and
    // end before there was a take to grow.
    disk.fill();
    // No note was struck before the disk filled, so the part of the take already saved is 0
    // seconds long.
    const std::string failed = "rillando: --record: cannot save " + take +
                               ": no space left on device; it keeps the take's first 0 s, and "
                               "saving is tried again every second\n";
    strike(90, 100);
    ASSERT_TRUE(program->waitForText(failed)) << program->screen();
    // Two saves more, each with something new to save.
    for (int second = 0; second < 2; ++second) {
        // Longer than the one second between attempts, so at least one attempt to save falls into
        // each pause.
        idle(1200);
        strike(91 + second, 100);
    }
    ASSERT_TRUE(waitForNoteOns(3));
    if (GetParam().roomAtTheEnd) {
        // The space must be free before Q is typed, because the last save is made on the way out.
        std::filesystem::remove(dir.file("disk/filler"));
    }
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), GetParam().status) << program->screen();
    const std::string screen = program->screen();
    // Several saves have failed by now, so a count of one shows that the repeats stayed silent.
    EXPECT_EQ(countOf(screen, "cannot save"), 1u) << screen;
    std::string last = GetParam().lastLine;
    // Each lastLine has to contain TAKE: without it find() gives npos and replace() throws.
    last.replace(last.find("TAKE"), 4, take);
    EXPECT_NE(screen.find("rillando: --record: " + last), std::string::npos) << screen;
    const auto recording = e2e::recordingOf(take);
    ASSERT_TRUE(recording.has_value());
    // On the disk that stays full the take is still a readable MIDI file but holds no message.
    // With room at the end it holds some, and the next check asks for all that was sent.
    EXPECT_EQ(e2e::messagesOf(*recording).empty(), !GetParam().roomAtTheEnd);
    if (GetParam().roomAtTheEnd) {
        EXPECT_EQ(e2e::messagesOf(*recording), sent());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Takes, RillandoOnAFillingDisk,
    ::testing::Values(
        FillingDisk{"StaysFull", false, 1,
                    "the take could not be saved whole: no space left on device; TAKE keeps "
                    "its first 0 s of "},
        FillingDisk{"HasRoomAgainAtTheEnd", true, 0, "TAKE is saved whole after all"}),
    [](const auto& info) { return std::string(info.param.name); });

// A performer gives the same command again: after a start-up that ended in its dialog, which
// leaves no empty take in the way, and after a crash, whose take stays as the crash left it.
TEST_F(Rillando, TheSameCommandAgainNeverWritesOverTheTakeThatSurvivedACrash) {
    const std::string take = dir.file("take.mid");
    // Two outputs bring up the dialog, where one would be taken without asking.
    start(2, 1, {"--record", take});
    ASSERT_TRUE(program->waitForText("Type port number choice here: "));
    // The terminal turns the byte 4 (Ctrl-D) into an end of input only while it reads whole lines.
    // Typed sooner, it could arrive as an ordinary key.
    ASSERT_TRUE(program->waitForLineInput());
    program->type("\x04");
    ASSERT_EQ(program->waitForExit(), 1);
    EXPECT_FALSE(std::filesystem::exists(take));
    startReady({"--record", take});
    strike(90, 100);
    // The struck key's note in the take, as the recorder writes it while the program runs.
    const auto holdsTheKey = [&] {
        const auto sofar = e2e::recordingOf(take);
        // A take that cannot be read yet counts as one without notes, so the wait goes on until
        // the recorder has written one.
        const std::vector<Message> played = sofar ? messagesOf(*sofar) : std::vector<Message>();
        return std::any_of(played.begin(), played.end(),
                           [](const Message& m) { return m.isNoteOn() && m.data1 == 90; });
    };
    ASSERT_TRUE(testsupport::waitFor(holdsTheKey)) << program->screen();
    // SIGKILL cannot be caught, so there is no last save: what the take holds was written while
    // the program ran.
    program->sendSignal(SIGKILL);
    ASSERT_EQ(program->waitForExit(), 128 + SIGKILL);
    EXPECT_TRUE(holdsTheKey());
    const std::vector<std::uint8_t> survived = readFileBytes(take);
    start(1, 1, {"--record", take});
    ASSERT_EQ(program->waitForExit(), 2);
    EXPECT_EQ(program->screen(), "rillando: --record: " + take +
                                     " exists, and a take is never written over; name a new "
                                     "file, or move that one away first\n");
    // Comparing all the bytes shows that the refused start did not even touch the surviving take.
    EXPECT_EQ(readFileBytes(take), survived);
}

TEST_F(Rillando, ANoteFromTheSynthesizerSweepsUpToTheTopKey) {
    startReady();
    // The fastest rate, so the sweep is over soon.
    program->type(std::string(14, '['));
    ASSERT_TRUE(program->waitForText("Rate = 20\n"));
    strike(90, 100);
    EXPECT_TRUE(program->waitForText("UP:   StartKey = 90\tVelocity = 100\tRate = 20\n"));
    ASSERT_TRUE(waitForNoteOns(7));
    // The seventh note-on arrives before its note-off. Without this wait the loop below could find
    // the last note still without an end.
    ASSERT_TRUE(testsupport::waitFor([&] { return soundingNotes(sent()).empty(); }));

    const std::vector<Message> messages = sent();
    std::vector<int> played;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!messages[i].isNoteOn()) {
            continue;
        }
        played.push_back(messages[i].data1);
        EXPECT_EQ(messages[i], (Message{0x90, messages[i].data1, 100}));
        bool ended = false;
        // Looks only at later messages, up to the first that ends the same key, so an end that
        // came before its note-on would not count.
        for (std::size_t j = i + 1; j < messages.size() && !ended; ++j) {
            ended = messages[j].endsNote() && messages[j].data1 == messages[i].data1;
        }
        EXPECT_TRUE(ended) << "key " << int{messages[i].data1};
    }
    EXPECT_EQ(played, (std::vector<int>{90, 91, 92, 93, 94, 95, 96}));
    quit();
}

// Between passes the program sleeps until input or its next tick: whatever comes while it has
// been idle a while is still answered.
TEST_F(Rillando, AfterIdlingItAnswersANoteAKeyAndTheEndingSignal) {
    startReady();
    idle();
    strike(60, 90);
    // Rate 300 is the one the program starts with. From key 60 up to 96 there are 36 steps, nearly
    // 11 seconds, so the sweep is still going when the signal comes below.
    EXPECT_TRUE(program->waitForText("UP:   StartKey = 60\tVelocity = 90\tRate = 300\n"));
    ASSERT_TRUE(waitForNoteOns(1));
    idle();
    program->type("]");
    EXPECT_TRUE(program->waitForText("Rate = 320\n")) << program->screen();
    idle();
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(), 128 + SIGTERM) << program->screen();
    // A program killed outright by SIGTERM would give the same status, 128 + 15 = 143. That no
    // note is left sounding shows that it ended its sweep before it went.
    EXPECT_TRUE(soundingNotes(sent()).empty());
}

// A fault check with a wide margin, not a measurement: a loop that spins takes the whole two
// seconds.
TEST_F(Rillando, IdlingTakesLittleProcessorTime) {
    startReady();
    // Start-up has used processor time already, so only the difference over the idle time counts.
    // The limit of 0.2 seconds is a tenth of the two seconds.
    const double before = program->cpuSeconds();
    idle(2000);
    EXPECT_LT(program->cpuSeconds() - before, 0.2);
    quit();
}

// With exact timing a sweep's notes come when the key comes and at its rate, and once it has
// ended the main loop sleeps until input: a fault check by a wide margin (the ticked scheduler
// wakes some 90 times a second), not a measurement.
TEST_F(Rillando, WithExactTimingASweepPlaysAtItsRateAndTheIdleLoopDoesNotWake) {
    startReady({"--exact"});
    strike(90, 80);
    ASSERT_TRUE(waitForNoteOns(7)) << program->screen();
    // The last note still has to end, one step of 300 ms after it began. Waiting longer than that
    // keeps the sweep's own wake-ups out of the count.
    idle(500);
    const long before = program->mainThreadSleeps();
    idle(1000);
    EXPECT_LT(program->mainThreadSleeps() - before, 10);
    std::vector<int> played;
    for (const Message& m : sent()) {
        if (m.isNoteOn()) {
            played.push_back(m.data1);
        }
    }
    EXPECT_EQ(played, (std::vector<int>{90, 91, 92, 93, 94, 95, 96}));
    quit();
}

TEST_F(Rillando, SilenceSendsANoteOffForEveryKeyOfEveryChannel) {
    startReady();
    program->type("S");
    ASSERT_TRUE(program->waitForText("Silencing synthesizer ... done.\n"));
    std::vector<Message> expected;
    for (int channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            expected.push_back({std::uint8_t(0x90 + channel), std::uint8_t(key), 0});
        }
    }
    // All 16 * 128 = 2048 messages are compared, channel by channel and key by key. As the whole
    // output is compared, this also demands that nothing was sent before the S.
    EXPECT_TRUE(testsupport::waitFor([&] { return sent() == expected; }));
    quit();
}

TEST_F(Rillando, TracesShowWhatIsSentAndReceived) {
    startReady();
    program->type("X");
    ASSERT_TRUE(program->waitForText("MIDI output trace is ON.\n"));
    // In octave 4, z plays key 48; the first key has no earlier keyboard note to end.
    program->type("z");
    // The text stops at the comma, leaving the velocity open. Round brackets mark what is sent,
    // square ones what is received.
    EXPECT_TRUE(program->waitForText("(90:48,"));
    EXPECT_EQ(program->screen().find("(90:0,0)"), std::string::npos) << program->screen();
    program->type("Y");
    ASSERT_TRUE(program->waitForText("MIDI input trace is ON.\n"));
    strike(60, 0);
    EXPECT_TRUE(program->waitForText("[90:60,0]"));
    // Both keys go in at once, and the two waits below also check that they are obeyed in that
    // order.
    program->type("XY");
    EXPECT_TRUE(program->waitForText("MIDI output trace is OFF.\n"));
    EXPECT_TRUE(program->waitForText("MIDI input trace is OFF.\n"));
    quit();
}

TEST_F(Rillando, EveryWayOutLeavesNoNoteSoundingAndTheTerminalRestored) {
    struct Case {
        const char* keys;  // typed, or else the signal is sent
        int signal;
        int status;
    };
    // A way out by signal ends with 128 plus its number, and Ctrl-C, the byte 3, counts as SIGINT:
    // 130, 143 and 129 for the last three cases.
    const Case cases[] = {
        {"Q", 0, 0},
        {"\x03", 0, 128 + SIGINT},
        {nullptr, SIGTERM, 128 + SIGTERM},
        {nullptr, SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        // The four statuses differ, so the status alone tells which case failed.
        SCOPED_TRACE(c.status);
        startReady();
        strike(60, 90);
        // The second note-on shows that the sweep is under way, so there is a note to end when the
        // program is told to leave.
        ASSERT_TRUE(waitForNoteOns(2));
        if (c.keys != nullptr) {
            program->type(c.keys);
        } else {
            program->sendSignal(c.signal);
        }
        EXPECT_EQ(program->waitForExit(), c.status) << program->screen();
        EXPECT_TRUE(soundingNotes(sent()).empty());
        // These flags hold the terminal's echo and line input, which a program reading single keys
        // has to switch off and must give back.
        EXPECT_EQ(program->currentSettings().c_lflag, program->initialSettings().c_lflag);
        program.reset();
        // The old output holds note-ons from this case, which could satisfy the next case's wait
        // before its own key was played.
        std::remove(dir.file("synth0").c_str());
        std::remove(dir.file("keys0").c_str());
    }
}

TEST_F(Rillando, TwoDevicesEachAreChosenInDialogsAnsweredOnOneLine) {
    start(2, 2);
    ASSERT_TRUE(program->waitForText(
        "Choose one of the following MIDI output ports for synthesizer communication:\n"
        "\t0 = Synth A\n\t1 = Synth B\nType port number choice here: "))
        << program->screen();
    // The output dialog takes the 1 and the input dialog finds the 0 left over on the same line,
    // so it does not wait for more typing.
    program->type("1 0\n");
    ASSERT_TRUE(program->waitForText(
        "Choose one of the following MIDI input ports for Synthesizer communication\n"
        "\t0 = Keys A\n\t1 = Keys B\nType port number choice here: \n"))
        << program->screen();
    ASSERT_TRUE(program->waitForText(kMenuBottom));
    strike(72, 64, 0);
    // Output 1 is Synth B, the device chosen, and Synth A must stay without a single message.
    EXPECT_TRUE(waitForNoteOns(1, 1));
    EXPECT_TRUE(sent(0).empty());
    quit();
}

TEST_F(Rillando, PortCommandsShowTheDeviceBeforeAndAfter) {
    start(2, 2);
    ASSERT_TRUE(program->waitForText("Type port number choice here: "));
    program->type("0 0\n");
    ASSERT_TRUE(program->waitForText(kMenuBottom));
    program->type("I");
    ASSERT_TRUE(
        program->waitForText("synthesizer MIDI input is currently set to device: 0\n"
                             "Choose one of the following MIDI input ports"));
    // The device in use is offered again, and the other one too.
    ASSERT_TRUE(program->waitForText("\t1 = Keys B\nType port number choice here: "));
    program->type("1\n");
    ASSERT_TRUE(program->waitForText("synthesizer MIDI input is now set to: 1\n"));
    // Played on the second FIFO, so the sweep proves that the new input is really read and not
    // just announced.
    strike(72, 64, 1);
    EXPECT_TRUE(program->waitForText("UP:   StartKey = 72"));
    program->type("O");
    ASSERT_TRUE(program->waitForText("synthesizer MIDI output is currently set to device: 0\n"));
    program->type("-1\n");
    // Device -1 stands for the default output, which is device 0, so the check in quit() still
    // looks at the file that was played to.
    EXPECT_TRUE(program->waitForText("synthesizer MIDI output is now set to: -1\n"));
    quit();
}

TEST_F(Rillando, InputNoneSweepsFromTheComputerKeyboardAlone) {
    start(1, 0, {"--input", "none", "--synth", "Synth A"});
    ASSERT_TRUE(
        program->waitForText("Synthesizer output set to device 0 = Synth A\n"
                             "Synthesizer input left closed\n"))
        << program->screen();
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    program->type("z");
    EXPECT_TRUE(program->waitForText("UP:   StartKey = ")) << program->screen();
    // One note-on could be the key alone. Three show that the sweep goes on without any input
    // device.
    EXPECT_TRUE(waitForNoteOns(3));
    quit();
}

TEST_F(Rillando, PortsNamedOnTheCommandLineTakeThePlaceOfTheDialogs) {
    // The input is given by name and the output by number, so both ways of naming a port are
    // covered.
    start(2, 2, {"--input", "Keys B", "--synth", "1"});
    ASSERT_TRUE(
        program->waitForText("Synthesizer output set to device 1 = Synth B\n"
                             "Synthesizer input set to device 1 = Keys B\n"))
        << program->screen();
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    EXPECT_EQ(program->screen().find("Choose one of"), std::string::npos) << program->screen();
    strike(72, 64, 1);
    EXPECT_TRUE(waitForNoteOns(1, 1));
    EXPECT_TRUE(sent(0).empty());
    // The notes went to output 1, so the check on output 0 in quit() would say nothing about them.
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

TEST_F(Rillando, AnInputNameThatFitsNothingEndsWithTheDevicesAndStatus2) {
    start(1, 1, {"--input", "Pad", "--synth", "Synth"});
    EXPECT_EQ(program->waitForExit(), 2) << program->screen();
    // The wait searches all output since the last text found, so it also finds what was printed
    // before the exit. The text stops where the path of the device begins.
    EXPECT_TRUE(
        program->waitForText("rillando: --input \"Pad\" fits no MIDI input device; the "
                             "devices are:\nMIDI input devices:\n  0 = Keys A (stream "))
        << program->screen();
    EXPECT_FALSE(std::filesystem::exists(dir.file("synth0")));
}

TEST_F(Rillando, EndOfInputDuringADialogEndsTheProgram) {
    start(2, 1);
    ASSERT_TRUE(program->waitForText("Type port number choice here: "));
    ASSERT_TRUE(program->waitForLineInput());
    // The x is no port number, so the dialog is still open when Ctrl-D comes. It has to follow a
    // line end: behind pending characters it would only hand those over and not end the input.
    program->type("x\n\x04");
    EXPECT_EQ(program->waitForExit(), 1);
    EXPECT_TRUE(program->waitForText("Error: standard input ended before a MIDI port was chosen."));
}

TEST_F(Rillando, CtrlCDuringADialogEndsTheProgramAndRestoresTheTerminal) {
    start(2, 1);
    ASSERT_TRUE(program->waitForText("Type port number choice here: "));
    program->type("\x03");
    // The status is 128 + 2 = 130, whether the signal kills the program or the program catches it
    // and exits so. The terminal flags are therefore checked separately.
    EXPECT_EQ(program->waitForExit(), 128 + SIGINT);
    EXPECT_EQ(program->currentSettings().c_lflag, program->initialSettings().c_lflag);
}

}  // namespace
