// batonsim --from a system MIDI input, through a JACK server of the test's own: the controller
// is the test's virtual port, found by its number or a part of its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/BatonSimulator.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace {

struct Choice {
    const char* name;
    const char* device;
};

class ControllerThroughJack : public ::testing::TestWithParam<Choice> {};

// The controller strikes; when it goes away, the computer is still answered.
TEST_P(ControllerThroughJack, StrikesTheBatonUntilItGoesAway) {
    const std::string serverName = "kovex-batonsim-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable("JACK_DEFAULT_SERVER", serverName);
    testsupport::ScopedEnv api("KOVEX_MIDI_API", "jack");
    testsupport::ScopedEnv streams("KOVEX_MIDI_IN", "");
    testsupport::JackServer server(serverName);
    ASSERT_TRUE(server.ready());
    testsupport::JackMidiPeer keyboard("tester", "", "drum pad");
    ASSERT_TRUE(keyboard.ready());
    testsupport::TempDir dir;
    testsupport::makeFifo(dir.file("computer"));
    e2e::BatonSimulator simulator(dir.file("computer"), dir.file("baton"), dir.file("log"),
                                  {"--from", GetParam().device});
    const std::vector<unsigned char> noteOn{0x90, 38, 111};
    keyboard.send(noteOn);
    const std::vector<platform::ShortMessage> strike{
        {0xA0, 1, 111}, {0xA0, 15, 64}, {0xA0, 16, 64}};
    EXPECT_TRUE(testsupport::waitFor([&] {
        return e2e::messagesOf(testsupport::readFileBytes(dir.file("baton"))) == strike;
    })) << testing::PrintToString(testsupport::readFileBytes(dir.file("log")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ControllerThroughJack,
                         ::testing::Values(Choice{"ByNumber", "0"},
                                           Choice{"ByPartOfItsName", "drum pad"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
