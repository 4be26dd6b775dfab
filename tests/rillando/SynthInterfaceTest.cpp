#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rillando/console/SynthInterface.h"
#include "shell/KeyRouting.h"
#include "shell/ProgramClock.h"
#include "shell/ProgramHooks.h"
#include "tests/support/StandardInputPipe.h"

// The program side the synth interface needs, recording what reaches it.
MidiHistoryPort synthPort;
PeriodClock programClock;
int currentTime = 0;
std::vector<int> programKeys;
int descriptions = 0;

void describeProgram() {
    ++descriptions;
}
void startProgram() {}
void runProgramPass() {}
std::optional<int> programDueTime() {
    return std::nullopt;
}
void handleProgramKey(int key) {
    programKeys.push_back(key);
}
void stopProgram() {}

namespace {

TEST(SynthInterface, OnlyItsOwnCommandsStayInTheShell) {
    const std::string commands = "?MDXY";
    const std::string programs = "WCABPEJLNRTV!@#$%^&*()qsdz0-=[]\\";
    StandardInputPipe::type(commands + "Q" + programs);
    testing::internal::CaptureStdout();
    std::vector<int> returned;
    for (std::size_t i = 0; i < commands.size() + 1 + programs.size(); ++i) {
        returned.push_back(readShellKey());
    }
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::string(returned.begin(), returned.end()), commands + "Q" + programs);
    EXPECT_EQ(std::string(programKeys.begin(), programKeys.end()), programs);
    EXPECT_EQ(descriptions, 1);
    EXPECT_NE(printed.find("No additional commands defined"), std::string::npos);
    EXPECT_NE(printed.find("MIDI output trace is ON.\nMIDI input trace is ON.\n"),
              std::string::npos);
    EXPECT_EQ(readShellKey(), -1);
}

}  // namespace
