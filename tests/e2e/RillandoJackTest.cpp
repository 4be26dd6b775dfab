#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/MidiMessages.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The next message that reaches the port; empty when none comes in the time.
Bytes nextMessage(RtMidiIn& port, int timeoutMs) {
    Bytes message;
    testsupport::waitFor(
        [&] {
            port.getMessage(&message);
            return !message.empty();
        },
        timeoutMs);
    return message;
}

// rillando through a JACK server of the test's own: the synthesizer's keyboard and sound are
// the test's virtual ports, the only system devices there are, so no dialog is asked.
TEST(RillandoThroughJack, AKeyStruckOnTheSynthesizerSweepsAndQuitEndsEveryNote) {
    const std::string serverName = "kovex-e2e-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable("JACK_DEFAULT_SERVER", serverName);
    testsupport::JackServer server(serverName);
    ASSERT_TRUE(server.ready());
    RtMidiIn synth(RtMidi::UNIX_JACK, "tester");
    synth.openVirtualPort("synth");
    RtMidiOut keyboard(RtMidi::UNIX_JACK, "tester");
    keyboard.openVirtualPort("keyboard");

    testsupport::TempDir dir;
    e2e::PtyProgram program(RILLANDO_BINARY,
                            {{"KOVEX_MIDI_API", "jack"},
                             {"JACK_DEFAULT_SERVER", serverName},
                             {"KOVEX_MIDI_IN", ""},
                             {"KOVEX_MIDI_OUT", ""}},
                            dir.path());
    ASSERT_TRUE(program.waitForText("\n\u255a")) << program.screen();
    // From key 30 the sweep runs for seconds, so it still sounds when the program is quit.
    const Bytes noteOn = {0x90, 30, 100};
    keyboard.sendMessage(&noteOn);
    ASSERT_TRUE(program.waitForText("UP:")) << program.screen();
    const Bytes first = nextMessage(synth, 20000);
    ASSERT_EQ(first, (Bytes{0x90, 30, 100}));
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
    // What still sounded was ended on the way out.
    std::vector<e2e::MidiMessage> received{{first[0], first[1], first[2]}};
    for (Bytes message; (message = nextMessage(synth, 1000)).size() == 3;) {
        received.push_back({message[0], message[1], message[2]});
    }
    EXPECT_TRUE(e2e::soundingNotes(received).empty());
}

}  // namespace
