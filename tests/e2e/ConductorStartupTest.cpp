/*
 * Checks how conductor gets from its launch to the first beat: which MIDI ports it takes from
 * midi.def or asks for in dialogs, and where its calibration comes from. Tests put their files in
 * the stage first, because conductor reads them as it starts, and then follow the printed text
 * step by step. Tables of cases drive the fixtures derived from ConductorStage, so each case runs
 * in a stage of its own. Bytes sent to the baton are compared with the sequences below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using e2e::ConductorStage;
using e2e::NamedCase;
using testsupport::writeText;

const std::vector<std::uint8_t> kDumpRequest{175, 0, 0, 160, 16, 0};
// The same three bytes as kBareReportingOn, with 175, 0, 0 in front.
const std::vector<std::uint8_t> kReportingOn{175, 0, 0, 160, 17, 127};
const std::vector<std::uint8_t> kBareReportingOn{160, 17, 127};

// Ten named values, eleven numbers without names, then zcalib: a file conductor accepts both at
// start-up and on C.
const char* const kGoodCalibration =
    "hit1      40\nset1      30\nhit2      41\nset2      31\nzero1x    64\nzero1y    65\n"
    "zero2x    66\nzero2y    67\nrange     -100\nrestpoint 20\n"
    "0\n12\n25\n38\n51\n64\n76\n89\n102\n115\n127\nzcalib    1\n";

const char* const kNoCalibration =
    "Could not find calibration file.  Radio Drum using default EPROM calibration\n";

// In the order the dialogs come, which is not the order of midi.def: the synthesizer is asked for
// last here but stands third in the file. The file "0 0 1 1 2" therefore equals the answers 0, 0,
// 1, 2, 1.
const char* const kDialogHeaders[] = {
    "Choose one of the following MIDI input ports for Baton communication:\n",
    "Choose one of the following MIDI output ports for Baton communication:\n",
    "Choose one of the following MIDI input ports for other computer communication:\n",
    "Choose one of the following MIDI output ports for other computer communication:\n",
    "Choose one of the following MIDI output ports for synthesizer communication:\n",
};

// True when the part occurs as one unbroken run of bytes.
bool contains(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct MidiDefCase : NamedCase {
    const char* text;
    std::vector<const char*> lines;  // the five configuration lines, in the order printed
};

// ConductorStage is already a test fixture, so the parameter comes in through WithParamInterface
// and not through TestWithParam.
class MidiDefLines : public ConductorStage, public ::testing::WithParamInterface<MidiDefCase> {};

TEST_P(MidiDefLines, ArePrintedInRoleOrderBeforeTheMenu) {
    writeText(work("midi.def"), GetParam().text);
    start();
    ASSERT_TRUE(program->waitForText("Midi configuration read from \".\\midi.def\"\n"))
        << program->screen();
    // Waits for the lines one after another, in the order the case lists them.
    for (const char* line : GetParam().lines) {
        ASSERT_TRUE(program->waitForText(std::string(line) + "\n")) << program->screen();
    }
    EXPECT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    // Checked once the menu is up: a dialog would have come before it, so its absence shows that
    // midi.def settled all five ports.
    EXPECT_EQ(program->screen().find("Choose one of"), std::string::npos);
}

const char* const kBatonLines[] = {"Baton MIDI input set to device 0 = Baton in",
                                   "Baton MIDI output set to device 0 = Baton out"};

// What "0 0 1 1 2" prints, whether by number or by name.
const std::vector<const char*> kFiveDeviceLines = {
    kBatonLines[0], kBatonLines[1], "Other Computer MIDI input set to device 1 = Other in",
    "Other Computer MIDI output set to device 2 = Other out",
    "Synthesizer output set to device 1 = Synth"};

// The numbers stand for baton in, baton out, synthesizer, other in and other out. The last two may
// be left out and are then device 0: "0 0 2" gives the synthesizer device 2 and both other ports
// 0. A name is looked up among the devices of its own direction, so "Baton" in first place fits
// "Baton in" alone. Case names become part of the test names, so they must be unique and hold no
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Files, MidiDefLines,
    ::testing::Values(
        MidiDefCase{"FiveNumbers", "0 0 1 1 2\n", kFiveDeviceLines},
        MidiDefCase{"AnyWhiteSpaceAndTextAfterTheFifth", "\t0\n\n0   1\t1\n2 and then some words\n",
                    kFiveDeviceLines},
        MidiDefCase{"TextRightAfterTheFifthNumber", "0 0 1 1 2junk", kFiveDeviceLines},
        MidiDefCase{"ASemicolonRightAfterTheFifthNumber", "0 0 1 1 2;\n", kFiveDeviceLines},
        MidiDefCase{"ExactNames",
                    "\"Baton in\" \"Baton out\" \"Synth\" \"Other in\" \"Other out\"\n",
                    kFiveDeviceLines},
        MidiDefCase{"UniquePartsOfNames", "\"Baton\" \"ton o\" \"Syn\" \"Other\" \"r out\"\n",
                    kFiveDeviceLines},
        MidiDefCase{"NamesAmongNumbers", "0 \"Baton out\" 1 \"Other in\" 2", kFiveDeviceLines},
        MidiDefCase{
            "ThreeNumbersWithLineEnd",
            "0 0 2\n",
            {kBatonLines[0], kBatonLines[1], "Other Computer MIDI input set to device 0 = Baton in",
             "Other Computer MIDI output set to device 0 = Baton out",
             "Synthesizer output set to device 2 = Other out"}},
        MidiDefCase{
            "ThreeNumbersWithoutLineEnd",
            "0 0 2",
            {kBatonLines[0], kBatonLines[1], "Other Computer MIDI input set to device 0 = Baton in",
             "Other Computer MIDI output set to device 0 = Baton out",
             "Synthesizer output set to device 2 = Other out"}},
        MidiDefCase{
            "FourNumbers",
            "0 0 1 1",
            {kBatonLines[0], kBatonLines[1], "Other Computer MIDI input set to device 1 = Other in",
             "Other Computer MIDI output set to device 0 = Baton out",
             "Synthesizer output set to device 1 = Synth"}},
        MidiDefCase{"MapperAndNumbersThatNameNoDevice",
                    "0 -1 1 7 9",
                    {kBatonLines[0], "Baton MIDI output set to device -1 = MIDI mapper",
                     "Other Computer MIDI input set to device 7 = (no such device)",
                     "Other Computer MIDI output set to device 9 = (no such device)",
                     "Synthesizer output set to device 1 = Synth"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two files differ in the synthesizer, 2 against 1, so the line for "Other out" can only come
// from the data directory's file.
TEST_F(ConductorStage, MidiDefInTheDataDirectoryWinsOverTheCurrentDirectory) {
    writeText(data("midi.def"), "0 0 2 1 1\n");
    writeText(work("midi.def"), kStandardMidiDef);
    start();
    ASSERT_TRUE(
        program->waitForText("Midi configuration read from \"c:\\kovex\\data\\midi.def\"\n"))
        << program->screen();
    EXPECT_TRUE(program->waitForText("Synthesizer output set to device 2 = Other out\n"))
        << program->screen();
    EXPECT_EQ(program->screen().find(".\\midi.def"), std::string::npos);
}

// A file that cannot be used is reported, and every port is then chosen by dialog; none of
// its numbers is applied.
struct BadMidiDefCase : NamedCase {
    const char* text;
    // The whole message, with the offending word or the count in it.
    const char* error;
};

class BadMidiDef : public ConductorStage, public ::testing::WithParamInterface<BadMidiDefCase> {};

TEST_P(BadMidiDef, IsReportedAndTheDialogsChooseThePorts) {
    writeText(work("midi.def"), GetParam().text);
    start();
    ASSERT_TRUE(program->waitForText(GetParam().error)) << program->screen();
    ASSERT_TRUE(program->waitForText(kDialogHeaders[0])) << program->screen();
    // All five answers in one line, in dialog order; the later dialogs take theirs from what is
    // already typed.
    program->type("0 0 1 2 1\n");
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    // These lines belong to a midi.def that was applied, so even the valid numbers before the bad
    // one must not show up.
    EXPECT_EQ(program->screen().find("set to device"), std::string::npos) << program->screen();
}

// Fewer than three numbers is an error, and so is a name that fits no device or several: "out" is
// part of both "Baton out" and "Other out". A name without its closing quote is reported up to the
// end of its line, so the 2 on the next line is not in the message.
INSTANTIATE_TEST_SUITE_P(
    Files, BadMidiDef,
    ::testing::Values(
        BadMidiDefCase{"Empty", "",
                       "Error: .\\midi.def holds 0 device numbers where at least three are "
                       "needed; choose the MIDI ports below.\n"},
        BadMidiDefCase{"TwoNumbers", "0 0\n",
                       "Error: .\\midi.def holds 2 device numbers where at least three are "
                       "needed; choose the MIDI ports below.\n"},
        BadMidiDefCase{"AWordAmongTheNumbers", "0 zero 1 1 2\n",
                       "Error: \"zero\" in .\\midi.def is not a device number; choose the MIDI "
                       "ports below.\n"},
        // The third number ends at the x, where the fourth is read.
        BadMidiDefCase{"TextWhereTheFourthNumberStands", "0 0 1x\n",
                       "Error: \"x\" in .\\midi.def is not a device number; choose the MIDI "
                       "ports below.\n"},
        BadMidiDefCase{"ANameOfNoDevice", "\"Keyboard\" 0 1 1 2\n",
                       "Error: \"Keyboard\" in .\\midi.def names no MIDI input device; choose "
                       "the MIDI ports below.\n"},
        BadMidiDefCase{"ANameThatFitsTwoDevices", "0 \"out\" 1 1 2\n",
                       "Error: \"out\" in .\\midi.def fits more than one MIDI output device; "
                       "choose the MIDI ports below.\n"},
        BadMidiDefCase{"ANameWithoutItsClosingQuote", "0 0 \"Synth 1 1\n2\n",
                       "Error: a device name in .\\midi.def has no closing double quote: "
                       "\"Synth 1 1; choose the MIDI ports below.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConductorStage, WithoutMidiDefFiveDialogsChooseThePortsInRoleOrder) {
    start();
    const char* const answers[] = {"0\n", "0\n", "1\n", "2\n", "1\n"};
    // Waits for the header and the prompt before answering, so that each answer is tied to its own
    // dialog.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(program->waitForText(kDialogHeaders[i])) << program->screen();
        ASSERT_TRUE(program->waitForText("Type port number choice here: ")) << program->screen();
        program->type(answers[i]);
    }
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    // Each port holds what its own dialog chose.
    const struct {
        const char* key;
        const char* line;
    } ports[] = {{"I", "radio drum MIDI input is currently set to device: 0\n"},
                 {"O", "radio drum MIDI output is currently set to device: 0\n"},
                 {"J", "other computer MIDI input is currently set to device: 1\n"},
                 {"T", "other computer MIDI output is currently set to device: 2\n"},
                 {"N", "synthesizer MIDI output is currently set to device: 1\n"}};
    // The line with the current device is read before the port is changed, so the -1 typed for one
    // port does not disturb the check of the next.
    for (const auto& port : ports) {
        program->type(port.key);
        ASSERT_TRUE(program->waitForText(port.line)) << program->screen();
        ASSERT_TRUE(program->waitForText("Type port number choice here: ")) << program->screen();
        // An output accepts -1, the MIDI mapper, and its dialog ends there.
        program->type("-1\n");
        if (port.key == std::string("I") || port.key == std::string("J")) {
            // -1 is no input device: the prompt comes again.
            ASSERT_TRUE(program->waitForText("Type port number choice here: "))
                << program->screen();
            program->type(port.key == std::string("I") ? "0\n" : "1\n");
        }
        // The dialog is over once this is printed; a key typed earlier could be taken as part of
        // the answer.
        ASSERT_TRUE(program->waitForText(" set to: ")) << program->screen();
    }
}

// No simulator runs here, so nothing answers the dump request and the file holds just what
// conductor sends by itself.
TEST_F(ConductorStage, WithoutCalibrationTheBatonIsAskedForItsOwnAndGetsTheStartupSequence) {
    startReady();
    EXPECT_NE(program->screen().find(kNoCalibration), std::string::npos) << program->screen();
    // The dump request, reporting on from the start-up, then bare reporting on twice: from the
    // first score's opening and from the entry.
    const std::vector<std::uint8_t> expected =
        joined({kDumpRequest, kReportingOn, kBareReportingOn, kBareReportingOn});
    // 6 + 6 + 3 + 3 = 18 bytes. The wait also ends when there are more, which the exact comparison
    // below then reports.
    ASSERT_TRUE(waitForBatonBytes(expected.size()));
    EXPECT_EQ(batonBytes(), expected);
}

struct CalibrationPlace : NamedCase {
    // One of the stage's path methods, work, parent or data, which turns the file's name into its
    // place.
    std::string (ConductorStage::*folder)(const std::string&) const;
    const char* startupLine;
    const char* commandLine;
};

class CalibrationSearch : public ConductorStage,
                          public ::testing::WithParamInterface<CalibrationPlace> {};

// Each line names the file as this system does; "{data}" stands for the data directory.
TEST_P(CalibrationSearch, FindsTheFileAtStartupAndOnC) {
    // Written before the start, since the search at start-up must find it.
    writeText((this->*GetParam().folder)("calib.def"), kGoodCalibration);
    const auto named = [this](std::string line) {
        const std::size_t at = line.find("{data}/calib.def");
        // 16 is the length of "{data}/calib.def": 6 for the braces and word, 1 for the slash, 9
        // for the name. A line without the placeholder is returned as it is.
        return at == std::string::npos ? line : line.replace(at, 16, data("calib.def"));
    };
    startReady();
    EXPECT_NE(program->screen().find(named(GetParam().startupLine)), std::string::npos)
        << program->screen();
    // With a calibration file found, the baton must not be asked for its own.
    EXPECT_FALSE(contains(batonBytes(), kDumpRequest));
    program->type("C");
    EXPECT_TRUE(program->waitForText(named(GetParam().commandLine))) << program->screen();
}

// Conductor runs in work/, so a file in the stage's top folder is "../calib.def" to it.
INSTANTIATE_TEST_SUITE_P(
    Places, CalibrationSearch,
    ::testing::Values(CalibrationPlace{"CurrentDirectory", &ConductorStage::work,
                                       "Reading calibration from \"./calib.def\".\n",
                                       "Read calibration from file \"./calib.def\".\n"},
                      CalibrationPlace{"Parent", &ConductorStage::parent,
                                       "Reading calibration from \"../calib.def\".\n",
                                       "Read calibration from file \"../calib.def\".\n"},
                      CalibrationPlace{"DataDirectory", &ConductorStage::data,
                                       "Reading calibration from \"{data}/calib.def\".\n",
                                       "Read calibration from file \"{data}/calib.def\".\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// None of the three places holds a calib.def here; the message for C differs from the one at
// start-up, kNoCalibration.
TEST_F(ConductorStage, CWithoutAnyCalibrationFileSaysSo) {
    startReady();
    program->type("C");
    EXPECT_TRUE(program->waitForText("Could not find calibration file for Radio Drum.\n"))
        << program->screen();
}

TEST_F(ConductorStage, WWritesTheCalibrationTheBatonSendsAndCReadsItBack) {
    // Started before startReady(), which then also waits until the baton's calibration has come
    // in; W needs it to have something to write.
    startSimulator();
    startReady();
    program->type("W");
    ASSERT_TRUE(program->waitForText("Wrote calibration data file: calib.def\n"))
        << program->screen();
    // Conductor names the file without a folder, so it lands in work/, where it runs.
    const std::vector<std::uint8_t> file = testsupport::readFileBytes(work("calib.def"));
    const std::string text(file.begin(), file.end());
    // rfind() from position 0 matches at the very start or not at all. Names are padded to ten
    // columns, as in kGoodCalibration, whose first and last names are the two looked for here.
    EXPECT_EQ(text.rfind("hit1      ", 0), 0u) << text;
    EXPECT_NE(text.find("\nzcalib    "), std::string::npos) << text;
    // Reading the file back shows that what W writes is in the form C accepts.
    program->type("C");
    EXPECT_TRUE(program->waitForText("Read calibration from file \"./calib.def\".\n"))
        << program->screen();
}

}  // namespace
