/*
 * Runs the port dialog against device lists set through environment variables and answers written
 * to a pipe, then compares the returned choice and the exact text on standard output. The fixture
 * builds the devices and the console, and run() types, captures and asks in that order. Tests open
 * devices themselves to make them busy, and close them before checking the results.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "shell/PortDialog.h"
#include "tests/support/TestSupport.h"
#include "toolkit/platform/MidiPlatform.h"

using Direction = PortDialog::Direction;

namespace {

const char* const kPrompt = "Type port number choice here: ";

std::string prompts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kPrompt;
    }
    return text;
}

// Two output and two input stream devices, and the answers typed through a pipe.
class PortDialogs : public ::testing::Test {
  protected:
    PortDialogs()
        : api("KOVEX_MIDI_API", "none"),
          outputs("KOVEX_MIDI_OUT", testsupport::streamDevices({{"Synth A", dir.file("out0")},
                                                                {"Synth B", dir.file("out1")}})),
          inputs("KOVEX_MIDI_IN", testsupport::streamDevices(
                                      {{"Keys A", dir.file("in0")}, {"Keys B", dir.file("in1")}})) {
        testsupport::makeFifo(dir.file("in0"));
        testsupport::makeFifo(dir.file("in1"));
        EXPECT_EQ(::pipe(fds), 0);
        console = std::make_unique<platform::Console>(fds[0]);
    }
    ~PortDialogs() override {
        console.reset();
        ::close(fds[0]);
        closeAnswers();
    }

    void type(const std::string& text) {
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeAnswers() {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            // Marks the end as closed, so the destructor does not close a number that may by then
            // belong to another file.
            fds[1] = -1;
        }
    }
    // The choice, and what the dialog printed on the way.
    std::pair<int, std::string> run(Direction direction, const std::string& answers) {
        // The answers must be in the pipe first, because choose() reads them on this same thread
        // and nobody could type while it waits.
        type(answers);
        testing::internal::CaptureStdout();
        const int choice = PortDialog(direction, "Header").choose(*console);
        return {choice, testing::internal::GetCapturedStdout()};
    }

    // Declared before the variables, whose values hold paths in it, and so also destroyed after
    // them.
    testsupport::TempDir dir;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv outputs;
    testsupport::ScopedEnv inputs;
    int fds[2] = {-1, -1};
    std::unique_ptr<platform::Console> console;
};

TEST_F(PortDialogs, ThePromptComesBackUntilANumberInRangeIsTyped) {
    struct Case {
        Direction direction;
        const char* answers;
        int choice;
        int promptCount;
    };
    // Output takes -1 as an answer; input refuses it and asks again. In "-2 2 one 0" the first
    // three words are each refused, as below the range, above it and no number, so 0 answers the
    // fourth prompt. "x0" counts as one bad word, not as a 0.
    const Case cases[] = {
        {Direction::Output, "-1\n", -1, 1},        {Direction::Output, "1\n", 1, 1},
        {Direction::Output, "-2 2 one 0\n", 0, 4}, {Direction::Input, "-1\n2\n1\n", 1, 3},
        {Direction::Input, "x0 0\n", 0, 2},
    };
    for (const Case& c : cases) {
        const auto [choice, printed] = run(c.direction, c.answers);
        EXPECT_EQ(choice, c.choice) << c.answers;
        // Cuts off the header and the list; what follows must be prompts alone, so these refusals
        // print no message of their own.
        EXPECT_EQ(printed.substr(printed.find(kPrompt)), prompts(c.promptCount)) << c.answers;
    }
}

TEST_F(PortDialogs, ListsTheDevicesThatAreFreeAndRefusesOneInUse) {
    platform::MidiInHandle busy = nullptr;
    ASSERT_EQ(platform::midiInOpen(&busy, 0, nullptr, nullptr), 0);
    const auto [choice, printed] = run(Direction::Input, "0\n1\n");
    platform::midiInClose(busy);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(printed, std::string("Header\n\t1 = Keys B\n") + kPrompt +
                           "MIDI input device 0 is not free: type one of the numbers listed.\n" +
                           kPrompt);

    const auto [output, listed] = run(Direction::Output, "1\n");
    EXPECT_EQ(listed, std::string("Header\n\t0 = Synth A\n\t1 = Synth B\n") + kPrompt);
}

// The port gives up the device it holds to take the one chosen, so that one may be chosen again.
TEST_F(PortDialogs, OffersTheDeviceThePortHoldsAmongTheFreeOnes) {
    platform::MidiOutHandle held = nullptr;
    ASSERT_EQ(platform::midiOutOpen(&held, 1), 0);
    type("1\n");
    testing::internal::CaptureStdout();
    // The third argument names the held device; without it output 1 would count as in use and be
    // left out of the list.
    const int choice = PortDialog(Direction::Output, "Header", 1).choose(*console);
    const std::string printed = testing::internal::GetCapturedStdout();
    platform::midiOutClose(held);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(printed, std::string("Header\n\t0 = Synth A\n\t1 = Synth B\n") + kPrompt);
}

// Asking with nothing to offer would ask for ever: the port stays closed instead.
TEST_F(PortDialogs, WithNothingToOfferSaySoAndAskNothing) {
    platform::MidiOutHandle first = nullptr;
    platform::MidiOutHandle second = nullptr;
    ASSERT_EQ(platform::midiOutOpen(&first, 0), 0);
    ASSERT_EQ(platform::midiOutOpen(&second, 1), 0);
    // No answer is typed and the pipe stays open, so a dialog that asked here would hang rather
    // than fail.
    const auto [choice, printed] = run(Direction::Output, "");
    platform::midiOutClose(first);
    platform::midiOutClose(second);
    EXPECT_EQ(choice, platform::kNoDevice);
    EXPECT_EQ(printed, "Header\nEvery MIDI output device is in use: this port stays closed.\n");
}

TEST_F(PortDialogs, AnswersTypedAheadServeTheNextDialog) {
    // The first dialog takes 1 and leaves 0 unread in the shared console, where the second finds
    // it.
    EXPECT_EQ(run(Direction::Output, "1 0\n").first, 1);
    EXPECT_EQ(run(Direction::Input, "").first, 0);
}

TEST_F(PortDialogs, WithoutInputDevicesNothingIsAsked) {
    testsupport::ScopedEnv none("KOVEX_MIDI_IN", "");
    const auto [choice, printed] = run(Direction::Input, "");
    EXPECT_EQ(choice, platform::kNoDevice);
    EXPECT_EQ(printed, "Header\nNo MIDI input device is present: this port stays closed.\n");
}

TEST_F(PortDialogs, EndOfInputEndsTheProgram) {
    type("oops\n");
    // Must come before the child process is forked, or its copy of the write end would keep the
    // input from ending.
    closeAnswers();
    EXPECT_EXIT(PortDialog(Direction::Output, "Header").choose(*console),
                ::testing::ExitedWithCode(1),
                "^Error: standard input ended before a MIDI port was chosen.\n$");
}

}  // namespace
