/*
 * Feeds keys to the synthesizer shell through a standard input pipe and checks which ones it
 * handles itself and which it passes on to the program. A recording program stands behind the
 * shell and notes the keys and description requests it gets. The description box is checked
 * separately for its size and width.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rillando/console/SynthInterface.h"
#include "tests/support/RecordingProgram.h"
#include "tests/support/StandardInputPipe.h"

namespace {

TEST(SynthInterface, OnlyItsOwnCommandsStayInTheShell) {
    MidiHistoryPort synthPort;
    RecordingProgram program;
    CommandLine line("rillando", CommandLine::About{});
    const PortArguments noneNamed(line);
    SynthInterface console(synthPort, program, noneNamed);
    const std::string commands = "?MDXY";
    const std::string programs = "WCABPEJLNRTV!@#$%^&*()qsdz0-=[]\\";
    // Q sits between the two groups: it is returned to the caller like every key, but it must not
    // appear among the program's keys.
    StandardInputPipe::type(commands + "Q" + programs);
    testing::internal::CaptureStdout();
    std::vector<int> returned;
    for (std::size_t i = 0; i < commands.size() + 1 + programs.size(); ++i) {
        returned.push_back(console.readShellKey());
    }
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::string(returned.begin(), returned.end()), commands + "Q" + programs);
    EXPECT_EQ(std::string(program.keys.begin(), program.keys.end()), programs);
    EXPECT_EQ(program.descriptions, 1);
    EXPECT_NE(printed.find("No additional commands defined"), std::string::npos);
    EXPECT_NE(printed.find("MIDI output trace is ON.\nMIDI input trace is ON.\n"),
              std::string::npos);
    // All the typed keys have been read, so the end of input comes back as -1.
    EXPECT_EQ(console.readShellKey(), -1);
}

TEST(SynthInterface, DescriptionFillsItsBoxExactly) {
    testing::internal::CaptureStdout();
    printDescription();
    std::istringstream lines(testing::internal::GetCapturedStdout());
    std::vector<std::string> box;
    for (std::string line; std::getline(lines, line);) {
        box.push_back(line);
    }
    ASSERT_EQ(box.size(), 13u);
    EXPECT_EQ(box[1].rfind("\u2551   Rillando -- by ", 0), 0u);
    for (const std::string& line : box) {
        // Counted in characters: UTF-8 continuation bytes do not start one.
        int characters = 0;
        // A box character such as U+2551 takes three bytes, of which the last two have the top
        // bits 10, so it counts as one.
        for (unsigned char byte : line) {
            characters += (byte & 0xC0) != 0x80;
        }
        EXPECT_EQ(characters, 79) << line;
    }
}

}  // namespace
