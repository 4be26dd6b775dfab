// The ports named on conductor's command line, and what an output that takes nothing says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using e2e::ConductorStage;
using e2e::NamedCase;

struct NamedPortsCase : NamedCase {
    std::vector<std::string> arguments;
    std::vector<const char*> lines;  // the five start-up lines, in the order printed
    // Whether the arguments give the other computer an output, seen by the file "other" being
    // there.
    bool otherOutOpened;
};

// Each case gets a stage of its own from ConductorStage, and its arguments and expected lines from
// the parameter.
class NamedPorts : public ConductorStage, public ::testing::WithParamInterface<NamedPortsCase> {};

// midi.def is there, and would open every port: the command line wins over it.
TEST_P(NamedPorts, TakeThePlaceOfMidiDefAndTheDialogs) {
    testsupport::writeText(work("midi.def"), kStandardMidiDef);
    start(GetParam().arguments);
    // Each successful wait moves past the text it found, so the loop checks the order of the lines
    // as well as their presence.
    for (const char* line : GetParam().lines) {
        ASSERT_TRUE(program->waitForText(line)) << program->screen();
    }
    // Once the menu is up the start-up is over, so the searches below for a dialog or an error see
    // all that it printed.
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    // The whole output since the start, not just what follows the last wait.
    const std::string& screen = program->screen();
    EXPECT_EQ(screen.find("Midi configuration"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Choose one of"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("cannot be opened"), std::string::npos) << screen;
    // The baton output hears the start-up; an output file exists once its port opened it.
    EXPECT_TRUE(waitForBatonBytes(6));
    EXPECT_EQ(std::filesystem::exists(work("other")), GetParam().otherOutOpened);
    // Quitting with status 0 shows that the named ports left the program in working order.
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// Inputs and outputs are numbered apart: device 0 is "Baton in" among the inputs and "Baton out"
// among the outputs, so one --baton can name both.
const char* const kBatonIn = "Baton MIDI input set to device 0 = Baton in\n";
const char* const kBatonOut = "Baton MIDI output set to device 0 = Baton out\n";
const char* const kSynth = "Synthesizer output set to device 1 = Synth\n";
// Printed when no option names the port, and also when the option says "none".
const char* const kOtherInClosed = "Other Computer MIDI input left closed\n";
const char* const kOtherOutClosed = "Other Computer MIDI output left closed\n";

// A name is looked for in each direction by itself: --other "Other" fits "Other in" as input 1 and
// "Other out" as output 2. In the last case --baton-in "Other" takes input 1, and --baton "Baton"
// is left to supply just the output, device 0.
INSTANTIATE_TEST_SUITE_P(
    Options, NamedPorts,
    ::testing::Values(
        NamedPortsCase{"ByNameTheOtherComputerLeftClosed",
                       {"--baton", "Baton", "--synth", "Synth"},
                       {kBatonIn, kBatonOut, kOtherInClosed, kOtherOutClosed, kSynth},
                       false},
        NamedPortsCase{
            "ByNumber",
            {"--baton", "0", "--synth", "1", "--other-in", "1", "--other-out", "2"},
            {kBatonIn, kBatonOut, "Other Computer MIDI input set to device 1 = Other in\n",
             "Other Computer MIDI output set to device 2 = Other out\n", kSynth},
            true},
        NamedPortsCase{
            "ByAPartOfTheName",
            {"--baton", "aton", "--synth", "ynt", "--other", "Other"},
            {kBatonIn, kBatonOut, "Other Computer MIDI input set to device 1 = Other in\n",
             "Other Computer MIDI output set to device 2 = Other out\n", kSynth},
            true},
        // The option that names one port wins over the one that names two, before or after it.
        NamedPortsCase{"AHalfBesideThePair",
                       {"--baton-in", "Other", "--baton", "Baton", "--other-in", "none",
                        "--other-out", "Other", "--synth", "Synth"},
                       {"Baton MIDI input set to device 1 = Other in\n", kBatonOut, kOtherInClosed,
                        "Other Computer MIDI output set to device 2 = Other out\n", kSynth},
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without an --other option the input starts closed, which the dialog shows as device -2; the
// choice made there must then take effect in the running program.
TEST_F(ConductorStage, APortLeftClosedShowsNoDeviceAndCanBeOpenedLater) {
    start({"--baton", "Baton", "--synth", "Synth"});
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    program->type("J");
    // The list starts at 1, since input 0 is already held as the baton's.
    ASSERT_TRUE(
        program->waitForText("other computer MIDI input is currently set to device: -2\n"
                             "Choose one of the following MIDI input ports for other "
                             "computer communication:\n\t1 = Other in\n"))
        << program->screen();
    // The dialog reads a whole line, so the number needs its line end, unlike the single key J.
    program->type("1\n");
    ASSERT_TRUE(program->waitForText("other computer input is now set to: 1\n"))
        << program->screen();
}

struct UnfitCase : NamedCase {
    std::vector<std::string> arguments;
    // The start of the message, up to the list of devices that the test adds to it.
    const char* line;
};

class UnfitName : public ConductorStage, public ::testing::WithParamInterface<UnfitCase> {};

// An unfit name must stop conductor before it opens a port, as a half-opened set would leave
// output files behind.
TEST_P(UnfitName, PrintsTheDevicesAndEndsWithStatus2BeforeAnyOpens) {
    start(GetParam().arguments);
    // Waiting for the end first loses nothing: the terminal's output is still read and searched
    // after the program has gone.
    EXPECT_EQ(program->waitForExit(), 2) << program->screen();
    EXPECT_TRUE(program->waitForText(std::string(GetParam().line) +
                                     "; the devices are:\nMIDI input devices:\n"
                                     "  0 = Baton in (stream " +
                                     work("frombaton") + ")\n"))
        << program->screen();
    // This line closes the list, so finding it after the inputs shows that the outputs were listed
    // too.
    EXPECT_TRUE(program->waitForText("  -1 = the default output, device 0\n")) << program->screen();
    // An output file comes into being when its port is opened, so its absence shows that the
    // synthesizer was not, even where --synth itself was fit.
    EXPECT_FALSE(std::filesystem::exists(work("synth")));
}

// "out" is in both "Baton out" and "Other out", so it cannot decide between them. The outputs are
// numbered 0 to 2, which makes 3 the first number past the end.
INSTANTIATE_TEST_SUITE_P(
    Names, UnfitName,
    ::testing::Values(UnfitCase{"ThatFitsNoDevice",
                                {"--baton", "Keyboard", "--synth", "Synth"},
                                "conductor: --baton \"Keyboard\" fits no MIDI input device"},
                      // An output's name is not an input's.
                      UnfitCase{"OfTheOtherDirection",
                                {"--baton-in", "Synth", "--synth", "Synth"},
                                "conductor: --baton-in \"Synth\" fits no MIDI input device"},
                      UnfitCase{"ThatFitsSeveral",
                                {"--synth", "out"},
                                "conductor: --synth \"out\" fits more than one MIDI output device"},
                      UnfitCase{"NumberOfNoDevice",
                                {"--synth", "3"},
                                "conductor: --synth \"3\" is the number of no MIDI output device"}),
    [](const auto& info) { return std::string(info.param.name); });

// The synthesizer output on a FIFO that nothing reads yet.
class SynthFifo : public ConductorStage {
  protected:
    // Made before the test calls start(), so conductor finds a FIFO at the path and does not
    // create a plain file there.
    SynthFifo() { testsupport::makeFifo(work("synth")); }
    ~SynthFifo() override {
        // Still -1 when the test failed before it opened the reading end.
        if (reader >= 0) {
            ::close(reader);
        }
    }

    // How many all-notes-off messages have reached the reader so far.
    long allNotesOffRead() {
        std::uint8_t buffer[4096];
        ssize_t n;
        // The reader does not block: read gives -1 when the FIFO is empty and 0 when it has no
        // writer, and either ends the loop with what has come so far.
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0) {
            received.insert(received.end(), buffer, buffer + n);
        }
        // Parsed anew from the first byte each time, because a read may stop in the middle of a
        // message whose rest comes with the next.
        const std::vector<e2e::MidiMessage> messages = e2e::messagesOf(received);
        // The high half of the status is the kind and the low half the channel, so 0xB0 to 0xBF
        // all match: 0xB3 & 0xF0 is 0xB0. Controller 123 is all notes off.
        return std::count_if(messages.begin(), messages.end(), [](const e2e::MidiMessage& m) {
            return (m.status & 0xF0) == 0xB0 && m.data1 == 123;
        });
    }

    int reader = -1;
    // Everything read since the reader was opened, kept from one call to the next.
    std::vector<std::uint8_t> received;
};

// The first message must come before any reader does, and the second after one has come and
// something is sent, which S brings about.
TEST_F(SynthFifo, WithoutAReaderIsReportedAtOnceAndTakesBytesOnceOneComes) {
    start({"--baton", "Baton", "--synth", "Synth"});
    ASSERT_TRUE(program->waitForText(
        "MIDI output device 1 = Synth takes no bytes: no program reads the FIFO " + work("synth") +
        "; what is sent is lost until it takes them\n"))
        << program->screen();
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    // Without O_NONBLOCK, opening would wait for a writer, and later reads would wait for bytes.
    reader = ::open(work("synth").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Sustain off and all notes off on each of the 16 channels, beside what playback sends.
    program->type("S");
    ASSERT_TRUE(program->waitForText("MIDI output device 1 = Synth takes bytes now\n"))
        << program->screen();
    // At least 16, one for each channel, since playback may send more. Each try reads what has
    // newly arrived before it counts.
    EXPECT_TRUE(testsupport::waitFor([&] { return allNotesOffRead() >= 16; }))
        << testing::PrintToString(e2e::messagesOf(received));
}

TEST_F(ConductorStage, AnOutputThatCannotBeOpenedNamesTheReason) {
    // A directory stands where the output file would go; opening one for writing fails, and the
    // system's reason must reach the screen.
    std::filesystem::create_directory(work("synth"));
    start({"--baton", "Baton", "--synth", "Synth"});
    EXPECT_TRUE(program->waitForText(
        "MIDI output device 1 = Synth cannot be opened: " + work("synth") + ": Is a directory\n"))
        << program->screen();
}

}  // namespace
