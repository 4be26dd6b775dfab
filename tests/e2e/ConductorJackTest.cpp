// conductor with its synthesizer on a JACK server of the test's own, which dies under it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace {

class ConductorThroughJack : public e2e::ConductorStage {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        synth = std::make_unique<testsupport::JackMidiPeer>("tester", "synth");
        ASSERT_TRUE(synth->ready());
        systemMidi = {{"KOVEX_MIDI_API", "jack"}, {"JACK_DEFAULT_SERVER", serverName}};
    }

    const std::string serverName = "kovex-e2e-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable{"JACK_DEFAULT_SERVER", serverName};
    testsupport::JackServer server{serverName};
    std::unique_ptr<testsupport::JackMidiPeer> synth;
};

// One line when the server dies, at once, whatever the player is doing; the program still
// answers its keys and ends cleanly.
TEST_F(ConductorThroughJack, SaysWhenTheServerStopsAndStillEndsCleanly) {
    startReady({"--baton-in", "Baton in", "--baton-out", "Baton out", "--synth", "tester"});
    synth.reset();
    server.stop();
    const std::string told = "The JACK server stopped (";
    ASSERT_TRUE(program->waitForText(told)) << program->screen();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    const std::string& screen = program->screen();
    EXPECT_EQ(screen.find(told), screen.rfind(told)) << "told more than once:\n" << screen;
}

}  // namespace
