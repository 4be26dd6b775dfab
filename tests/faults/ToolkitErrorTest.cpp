// A toolkit error ends the program with status 1 from wherever it happens. The ports are
// program-wide objects, so that exit still ends every note they started, and a recording of
// them is completed with those note-offs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiRecorder.h"
#include "toolkit/MidiSender.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/RingBuffer.h"

namespace {

struct ToolkitError {
    const char* name;
    std::function<void()> misuse;
    const char* line;
};

class ToolkitErrorWhileNotesSound : public ::testing::TestWithParam<ToolkitError> {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    testsupport::ScopedEnv outputs{"KOVEX_MIDI_OUT",
                                   testsupport::streamDevices({{"Synth", dir.file("synth")}})};
};

// Plays a chord through a port that lives as long as the process, as the programs' ports do,
// recorded by a recorder that outlives the port, then makes the mistake.
void playThenMisuse(const std::function<void()>& misuse, const std::string& recording) {
    static MidiRecorder recorder;
    static MidiSender synth;
    if (!recorder.open(recording, [](const std::string&) {})) {
        std::exit(2);
    }
    synth.setRecorder(&recorder);
    synth.open(0);
    for (int key : {60, 64, 67}) {
        synth.noteOn(0, key, 100);
    }
    misuse();
    std::exit(0);
}

TEST_P(ToolkitErrorWhileNotesSound, EndsWithStatus1AndEveryNoteEndedInTheRecordingToo) {
    EXPECT_EXIT(playThenMisuse(GetParam().misuse, dir.file("take.mid")),
                ::testing::ExitedWithCode(1), GetParam().line);
    const auto messages = e2e::messagesOf(testsupport::readFileBytes(dir.file("synth")));
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_TRUE(e2e::soundingNotes(messages).empty());
    const auto recording = e2e::recordingOf(dir.file("take.mid"));
    ASSERT_TRUE(recording.has_value());
    EXPECT_EQ(e2e::messagesOf(*recording), messages);
}

INSTANTIATE_TEST_SUITE_P(Errors, ToolkitErrorWhileNotesSound,
                         ::testing::Values(ToolkitError{"EmptyQueue",
                                                        [] {
                                                            RingBuffer<int> queue;
                                                            queue.setSize(4);
                                                            queue.extract();
                                                        },
                                                        "Error: no elements in buffer to extract."},
                                           ToolkitError{"PeriodTooSmall",
                                                        [] { PeriodClock().setPeriod(0); },
                                                        "Error: period too small: 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
