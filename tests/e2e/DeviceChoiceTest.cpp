/*
 * Runs the conductor and rillando binaries and checks which MIDI devices they list, offer, refuse
 * or report as absent. Each test describes its devices through KOVEX_MIDI_IN and KOVEX_MIDI_OUT,
 * with KOVEX_MIDI_API set to none, mostly as paths in a temporary folder. The listing comes from a
 * plain run whose output is compared whole; the dialogs and menus run in a PtyProgram, where a
 * test waits for a text before it types the next answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/PtyProgram.h"
#include "tests/support/TestSupport.h"

namespace {

using e2e::PtyProgram;

// The last row of the menu's frame: once it arrives, the menu is taken as drawn and a key can be
// typed.
constexpr const char* kMenuBottom =
    "╚═════════════════════════════════════════════════════════════════════════════╝";

// Two stream devices of each direction, which the port dialogs can open.
class StreamDevices : public ::testing::Test {
  protected:
    // Both inputs exist beforehand, one as a FIFO and one as an empty file. The outputs synth and
    // other are only named in environment(), so a test can tell from the folder whether they were
    // created.
    StreamDevices() {
        testsupport::makeFifo(dir.file("baton"));
        testsupport::writeText(dir.file("pad"), "");
    }

    // The position in each list becomes the device number, counted from 0 separately for inputs
    // and outputs: Pad is input 1, Other is output 1.
    testsupport::Environment environment() const {
        return {{"KOVEX_MIDI_API", "none"},
                {"KOVEX_MIDI_IN", testsupport::streamDevices(
                                      {{"Baton in", dir.file("baton")}, {"Pad", dir.file("pad")}})},
                {"KOVEX_MIDI_OUT", testsupport::streamDevices({{"Synth", dir.file("synth")},
                                                               {"Other", dir.file("other")}})},
                {"KOVEX_DATA_DIR", dir.file("data")}};
    }

    testsupport::TempDir dir;
};

TEST_F(StreamDevices, AreListedWithTheNumbersOfTheDialogsAndNoneIsOpened) {
    const testsupport::ProgramRun listed =
        testsupport::runProgram(CONDUCTOR_BINARY, {"--list-devices"}, environment(), dir.path());
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "MIDI input devices:\n"
              "  0 = Baton in (stream " +
                  dir.file("baton") +
                  ")\n"
                  "  1 = Pad (stream " +
                  dir.file("pad") +
                  ")\n"
                  "MIDI output devices:\n"
                  "  0 = Synth (stream " +
                  dir.file("synth") +
                  ")\n"
                  "  1 = Other (stream " +
                  dir.file("other") +
                  ")\n"
                  "  -1 = the default output, device 0\n");
    // Must stay ahead of the interactive run below, so that it speaks for the listing alone:
    // naming an output there does not create its file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("synth")));

    PtyProgram program(CONDUCTOR_BINARY, environment(), dir.path());
    ASSERT_TRUE(program.waitForText("for Baton communication:\n\t0 = Baton in\n\t1 = Pad\n"))
        << program.screen();
    program.type("1\n");
    ASSERT_TRUE(program.waitForText("for Baton communication:\n\t0 = Synth\n\t1 = Other\n"))
        << program.screen();
}

// The devices of the README's midi.def example, one input and two outputs, chosen in the
// dialogs instead: once the baton has the only input, the other computer's input dialog has
// nothing to offer; a device already taken is refused, and the synthesizer dialog that is left
// with nothing says so.
TEST(TakenDevices, AreNeitherOfferedNorTakenAndAnEmptyDialogAsksNothing) {
    testsupport::TempDir dir;
    testsupport::makeFifo(dir.file("from-baton"));
    PtyProgram program(
        CONDUCTOR_BINARY,
        {{"KOVEX_MIDI_API", "none"},
         {"KOVEX_MIDI_IN", "Radio Baton=" + dir.file("from-baton")},
         {"KOVEX_MIDI_OUT", testsupport::streamDevices({{"Radio Baton", dir.file("to-baton")},
                                                        {"FLUID", dir.file("synth")}})},
         {"KOVEX_DATA_DIR", dir.file("data")}},
        dir.path());
    const char* const prompt = "Type port number choice here: ";
    // What is typed, then what the program answers to it.
    const struct {
        // Empty where the test only waits. Dialog answers end in a newline; the menu key N is sent
        // without one.
        const char* typed;
        // Devices keep their numbers when one is taken: with output 0 given to the baton, FLUID is
        // still offered as 1, and typing 0 is refused. After 1 is taken too, the synthesizer is
        // left at -2, the number shown for its closed port.
        const char* answer;
    } steps[] = {
        {"", prompt},
        {"0\n", "for Baton communication:\n\t0 = Radio Baton\n\t1 = FLUID\n"},
        {"", prompt},
        {"0\n",
         "input ports for other computer communication:\n"
         "Every MIDI input device is in use: this port stays closed.\n"
         "Choose one of the following MIDI output ports for other computer communication:\n"
         "\t1 = FLUID\n"},
        {"", prompt},
        {"0\n", "MIDI output device 0 is not free: type one of the numbers listed.\n"},
        {"", prompt},
        {"1\n",
         "output ports for synthesizer communication:\n"
         "Every MIDI output device is in use: this port stays closed.\n"},
        {"", kMenuBottom},
        // The closed port shows no device, and still has nothing to be offered.
        {"N",
         "synthesizer MIDI output is currently set to device: -2\n"
         "Choose one of the following MIDI output ports for synthesizer communication:\n"
         "Every MIDI output device is in use: this port stays closed.\n"
         "synthesizer MIDI output is now set to: -2\n"},
    };
    // Each prompt is awaited before its answer is typed, and the ASSERT ends the test at the first
    // step that fails, so later keys are not typed into the wrong dialog.
    for (const auto& step : steps) {
        program.type(step.typed);
        ASSERT_TRUE(program.waitForText(step.answer)) << step.typed << program.screen();
    }
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
    // Looked for after the exit, when nothing more can be printed: ports left closed for want of a
    // device must not be reported as failures to open.
    EXPECT_EQ(program.screen().find("cannot be opened"), std::string::npos) << program.screen();
}

// With no device of a direction, a line says how to provide one before the start-up goes on
// as ever.
TEST(NoDevice, ConductorSaysHowToProvideOneBeforeItsFirstDialog) {
    testsupport::TempDir dir;
    PtyProgram program(CONDUCTOR_BINARY,
                       {{"KOVEX_MIDI_API", "none"},
                        {"KOVEX_MIDI_IN", ""},
                        {"KOVEX_MIDI_OUT", ""},
                        {"KOVEX_DATA_DIR", dir.file("data")}},
                       dir.path());
    ASSERT_TRUE(program.waitForText(
        "No MIDI input or output device found: name raw MIDI paths in KOVEX_MIDI_IN and "
        "KOVEX_MIDI_OUT (\"name=path;...\"), or start ALSA or a JACK server; 'conductor "
        "--list-devices' shows what is found.\n"))
        << program.screen();
    EXPECT_TRUE(program.waitForText(
        "Choose one of the following MIDI input ports for Baton communication:\n"))
        << program.screen();
}

// rillando cannot run without an input unless told to: the hints come before the error that
// ends it.
TEST(NoDevice, RillandoWithoutAnInputSaysHowToProvideOneBeforeItEnds) {
    testsupport::TempDir dir;
    PtyProgram program(RILLANDO_BINARY,
                       {{"KOVEX_MIDI_API", "none"},
                        {"KOVEX_MIDI_IN", ""},
                        {"KOVEX_MIDI_OUT", "Synth=" + dir.file("synth")}},
                       dir.path());
    ASSERT_TRUE(program.waitForText(
        "No MIDI input device found: name raw MIDI paths in KOVEX_MIDI_IN (\"name=path;...\"), "
        "or start ALSA or a JACK server; 'rillando --list-devices' shows what is found.\n"))
        << program.screen();
    EXPECT_TRUE(
        program.waitForText("Without a MIDI keyboard, 'rillando --input none --synth DEV' "
                            "plays from the computer keyboard alone.\n"))
        << program.screen();
    // No --input is passed, yet device 0 is asked for. With no inputs the highest number is 0 - 1
    // = -1, so the range 0..-1 holds nothing.
    EXPECT_TRUE(program.waitForText("Error: MIDI input device 0 is out of range: 0..-1\n"))
        << program.screen();
    EXPECT_EQ(program.waitForExit(), 1) << program.screen();
}

TEST(NoDevice, NoHintWhenBothDirectionsHaveOne) {
    testsupport::TempDir dir;
    testsupport::writeText(dir.file("pad"), "");
    PtyProgram program(RILLANDO_BINARY,
                       {{"KOVEX_MIDI_API", "none"},
                        {"KOVEX_MIDI_IN", "Pad=" + dir.file("pad")},
                        {"KOVEX_MIDI_OUT", "Synth=" + dir.file("synth")}},
                       dir.path());
    ASSERT_TRUE(program.waitForText(kMenuBottom)) << program.screen();
    // Absence means something only once the menu is up: checked earlier, it could pass before the
    // start-up had the chance to print a hint.
    EXPECT_EQ(program.screen().find("No MIDI"), std::string::npos) << program.screen();
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
}

}  // namespace
