#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/ReceivedMessages.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"
#include "toolkit/platform/Console.h"
#include "toolkit/platform/MidiPlatform.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The number of the device whose name contains the text; -1 when there is none.
int deviceNamed(int (*count)(), std::string (*name)(int), const std::string& text) {
    for (int device = 0; device < count(); ++device) {
        if (name(device).find(text) != std::string::npos) {
            return device;
        }
    }
    return -1;
}

class JackMidiTest : public ::testing::Test {
  protected:
    JackMidiTest()
        : serverName("kovex-test-" + std::to_string(::getpid())),
          serverVariable("JACK_DEFAULT_SERVER", serverName),
          api("KOVEX_MIDI_API", "jack"),
          in("KOVEX_MIDI_IN", ""),
          out("KOVEX_MIDI_OUT", ""),
          server(serverName) {}

    std::string serverName;
    testsupport::ScopedEnv serverVariable;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv in;
    testsupport::ScopedEnv out;
    testsupport::JackServer server;
};

TEST_F(JackMidiTest, MessagesReachTheOtherSideAndComeBack) {
    ASSERT_TRUE(server.ready());
    testsupport::JackMidiPeer tester("tester", "synth", "keyboard");
    ASSERT_TRUE(tester.ready());

    const int output = deviceNamed(platform::midiOutGetNumDevs, platform::midiOutGetName, "synth");
    ASSERT_GE(output, 0);
    platform::MidiOutHandle out = nullptr;
    ASSERT_EQ(platform::midiOutOpen(&out, output), 0);
    platform::MidiOutHandle again = nullptr;
    EXPECT_NE(platform::midiOutOpen(&again, output), 0);
    EXPECT_EQ(platform::midiOutShortMsg(out, 0x643C90), 0);
    EXPECT_EQ(tester.nextMessage(), (Bytes{0x90, 60, 100}));
    // Closing ends the note it left on.
    EXPECT_EQ(platform::midiOutClose(out), 0);
    EXPECT_EQ(tester.nextMessage(), (Bytes{0x80, 60, 0}));

    const int input = deviceNamed(platform::midiInGetNumDevs, platform::midiInGetName, "keyboard");
    ASSERT_GE(input, 0);
    ReceivedMessages received;
    platform::MidiInHandle handle = nullptr;
    ASSERT_EQ(platform::midiInOpen(&handle, input, &ReceivedMessages::callback, &received), 0);
    ASSERT_EQ(platform::midiInStart(handle), 0);
    const Bytes noteOn = {0x91, 62, 90};
    tester.send(noteOn);
    // The message wakes the main loop's wait, and is there by the time the wait ends.
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    platform::Console console(keys[0]);
    const std::int64_t start = platform::millisecondCounter();
    console.waitForInput(start + 20000);
    EXPECT_LT(platform::millisecondCounter() - start, 10000);
    EXPECT_EQ(received.all(), std::vector<std::uint32_t>{0x5A3E91});
    EXPECT_EQ(platform::midiInClose(handle), 0);
    ::close(keys[0]);
    ::close(keys[1]);
}

// A server whose clients overrun their cycles carries a new connection only cycles later; a
// message written as soon as the port opened must still arrive, not go out on a port that is
// not connected yet.
TEST_F(JackMidiTest, AMessageSentAsThePortOpensArrivesWhileTheReaderIsSlow) {
    ASSERT_TRUE(server.ready());
    testsupport::JackMidiPeer tester("tester", "synth");
    ASSERT_TRUE(tester.ready());
    tester.slowCycles(std::chrono::milliseconds(15));
    const int output = deviceNamed(platform::midiOutGetNumDevs, platform::midiOutGetName, "synth");
    ASSERT_GE(output, 0);
    for (int key = 60; key < 64; ++key) {
        platform::MidiOutHandle out = nullptr;
        ASSERT_EQ(platform::midiOutOpen(&out, output), 0);
        EXPECT_EQ(platform::midiOutShortMsg(out, 0x640090 | key << 8), 0);
        EXPECT_EQ(tester.nextMessage(), (Bytes{0x90, static_cast<unsigned char>(key), 100}));
        // The closing note-off may miss a reader this slow on a busy machine; the test above
        // sees it arrive.
        EXPECT_EQ(platform::midiOutClose(out), 0);
        tester.nextMessage(200);
    }
}

}  // namespace

namespace {

// Neither a missing ALSA sequencer nor a JACK server that is not there may say so on the
// console: the port dialogs are printed there.
class SystemMidiProbeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemMidiProbeTest, ProbingPrintsNothing) {
    testsupport::ScopedEnv api("KOVEX_MIDI_API", GetParam());
    testsupport::ScopedEnv server("JACK_DEFAULT_SERVER",
                                  "kovex-absent-" + std::to_string(::getpid()));
    testsupport::ScopedEnv in("KOVEX_MIDI_IN", "");
    testsupport::ScopedEnv out("KOVEX_MIDI_OUT", "");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    platform::midiOutGetNumDevs();
    platform::midiInGetName(0);
    platform::MidiOutHandle handle = nullptr;
    platform::midiOutOpen(&handle, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr() + printed, "");
    if (handle != nullptr) {
        platform::midiOutClose(handle);
    }
}

INSTANTIATE_TEST_SUITE_P(Services, SystemMidiProbeTest, ::testing::Values("", "alsa", "jack"),
                         [](const auto& info) {
                             return std::string(*info.param ? info.param : "unset");
                         });

}  // namespace
