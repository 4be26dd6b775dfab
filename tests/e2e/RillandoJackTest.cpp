#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/MidiMessages.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// rillando through a JACK server of the test's own, where the synthesizer's keyboard and sound
// are the test's virtual ports "player:keyboard" and "tester:synth".
class RillandoThroughJack : public ::testing::Test {
  protected:
    // The ports' clients come once the server can take them.
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        synth = std::make_unique<testsupport::JackMidiPeer>("tester", "synth");
        keyboard = std::make_unique<testsupport::JackMidiPeer>("player", "", "keyboard");
        ASSERT_TRUE(synth->ready() && keyboard->ready());
    }

    // rillando with the JACK server's ports as its only devices.
    e2e::PtyProgram startRillando() const {
        return e2e::PtyProgram(RILLANDO_BINARY,
                               {{"KOVEX_MIDI_API", "jack"},
                                {"JACK_DEFAULT_SERVER", serverName},
                                {"KOVEX_MIDI_IN", ""},
                                {"KOVEX_MIDI_OUT", ""}},
                               dir.path());
    }

    testsupport::TempDir dir;
    const std::string serverName = "kovex-e2e-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable{"JACK_DEFAULT_SERVER", serverName};
    testsupport::JackServer server{serverName};
    std::unique_ptr<testsupport::JackMidiPeer> synth;
    std::unique_ptr<testsupport::JackMidiPeer> keyboard;
};

// The only system devices there are the test's ports, so no dialog is asked.
TEST_F(RillandoThroughJack, AKeyStruckOnTheSynthesizerSweepsAndQuitEndsEveryNote) {
    e2e::PtyProgram program = startRillando();
    ASSERT_TRUE(program.waitForText("\n\u255a")) << program.screen();
    // From key 30 the sweep runs for seconds, so it still sounds when the program is quit.
    const Bytes noteOn = {0x90, 30, 100};
    keyboard->send(noteOn);
    ASSERT_TRUE(program.waitForText("UP:")) << program.screen();
    const Bytes first = synth->nextMessage();
    ASSERT_EQ(first, (Bytes{0x90, 30, 100}));
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
    // What still sounded was ended on the way out.
    std::vector<e2e::MidiMessage> received{{first[0], first[1], first[2]}};
    for (Bytes message; (message = synth->nextMessage(1000)).size() == 3;) {
        received.push_back({message[0], message[1], message[2]});
    }
    EXPECT_TRUE(e2e::soundingNotes(received).empty());
}

// A server that dies under a running program is told at once, in one line, and the program
// still ends cleanly when asked.
TEST_F(RillandoThroughJack, SaysWhenTheServerStopsAndStillEndsCleanly) {
    e2e::PtyProgram program = startRillando();
    ASSERT_TRUE(program.waitForText("\n\u255a")) << program.screen();
    keyboard->send({0x90, 30, 100});
    ASSERT_TRUE(program.waitForText("UP:")) << program.screen();
    synth.reset();
    keyboard.reset();
    server.stop();
    const std::string told = "The JACK server stopped (";
    ASSERT_TRUE(program.waitForText(told)) << program.screen();
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
    const std::string screen = program.screen();
    EXPECT_EQ(screen.find(told), screen.rfind(told)) << "told more than once:\n" << screen;
}

// The list numbers stream devices first, then the JACK server's ports, as the dialogs do; the
// devices a running program holds, which its own dialogs would leave out, are still listed.
TEST_F(RillandoThroughJack, ListsStreamAndJackDevicesAsTheDialogsNumberThemEvenThoseInUse) {
    testsupport::writeText(dir.file("pad"), "");
    const testsupport::Environment environment{{"KOVEX_MIDI_API", "jack"},
                                               {"JACK_DEFAULT_SERVER", serverName},
                                               {"KOVEX_MIDI_IN", "Pad=" + dir.file("pad")},
                                               {"KOVEX_MIDI_OUT", "File=" + dir.file("file-out")}};
    const auto list = [&] {
        return testsupport::runProgram(RILLANDO_BINARY, {"--list-devices"}, environment,
                                       dir.path());
    };
    const testsupport::ProgramRun before = list();
    ASSERT_EQ(before.status, 0) << before.err;
    const std::string expected =
        "MIDI input devices:\n"
        "  0 = Pad (stream " +
        dir.file("pad") +
        ")\n"
        "  1 = player:keyboard (JACK)\n"
        "MIDI output devices:\n"
        "  0 = File (stream " +
        dir.file("file-out") +
        ")\n"
        "  1 = tester:synth (JACK)\n"
        "  -1 = the default output, device 0\n";
    EXPECT_EQ(before.out, expected);

    // The listed numbers chosen in the dialogs are the JACK ports: a key struck on the
    // keyboard sweeps on the synthesizer.
    e2e::PtyProgram program(RILLANDO_BINARY, environment, dir.path());
    ASSERT_TRUE(program.waitForText("for synthesizer communication:\n")) << program.screen();
    program.type("1\n");
    ASSERT_TRUE(program.waitForText(" for Synthesizer communication\n")) << program.screen();
    program.type("1\n");
    ASSERT_TRUE(program.waitForText("\n\u255a")) << program.screen();
    const Bytes noteOn = {0x90, 30, 100};
    keyboard->send(noteOn);
    EXPECT_EQ(synth->nextMessage(), noteOn) << program.screen();
    EXPECT_EQ(list().out, expected);
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
}

}  // namespace
