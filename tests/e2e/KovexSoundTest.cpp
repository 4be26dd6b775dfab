// kovex conduct heard: FluidSynth started by kovex on a JACK dummy server of the test's own,
// its sound recorded, the baton played from the computer keyboard and from a MIDI controller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/HeardSynthesizer.h"
#include "tests/e2e/KovexRig.h"
#include "tests/support/AudioRecorder.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace e2e {

namespace {

// The distribution's default General MIDI SoundFont, as its alternatives choose it, else the
// small one; the file itself, not the alternative's link.
std::string soundFont() {
    for (const char* font : {"/usr/share/sounds/sf3/default-GM.sf3",
                             "/usr/share/sounds/sf2/default-GM.sf2"}) {
        if (std::filesystem::exists(font)) {
            return std::filesystem::canonical(font).string();
        }
    }
    return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

struct Baton : NamedCase {
    bool controller;  // a MIDI controller on a FIFO, or else the computer keyboard
};

class KovexHeard : public ::testing::TestWithParam<Baton> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        recorder = std::make_unique<testsupport::AudioRecorder>(120);
        ASSERT_TRUE(recorder->connected());
        testsupport::writeBytes(dir.file("hymn.mid"), KovexRig::hymn());
        testsupport::makeFifo(dir.file("pad"));
    }

    // A strike of stick 1: the space key in batonsim's pane, or a note-on of the controller.
    void strike() {
        if (GetParam().controller) {
            testsupport::writeBytes(dir.file("pad"), {0x90, 36, 100, 0x80, 36, 0});
        } else {
            rig.program().type(" ");
        }
    }

    testsupport::TempDir dir;
    const std::string serverName = "kovex-rig-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable{"JACK_DEFAULT_SERVER", serverName};
    testsupport::ScopedEnv noServerStarted{"JACK_NO_START_SERVER", "1"};
    testsupport::JackServer server{serverName, testsupport::JackServer::Cycles::WaitForClients};
    std::unique_ptr<testsupport::AudioRecorder> recorder;
    KovexRig rig{dir.path()};
};

TEST_P(KovexHeard, SoundsAStrikeEndsEverythingAtQAndKeepsTheTakeAndItsPicture) {
    std::vector<std::string> arguments{"conduct", "--takes", rig.takes()};
    if (GetParam().controller) {
        arguments.insert(arguments.end(), {"--from", dir.file("pad")});
    }
    arguments.push_back(dir.file("hymn.mid"));
    rig.start(arguments);
    // kovex's FluidSynth is the JACK client "kovex".
    ASSERT_TRUE(server.hasPort("kovex:left")) << rig.program().screen();
    ASSERT_TRUE(recorder->listenTo("kovex:left", "kovex:right"));

    // Strikes until one is heard: one struck before conductor reads its baton goes unheard.
    const jack_nframes_t start = recorder->now();
    double level = -1000;
    for (int strikes = 0; strikes < 20 && level < HeardSynthesizer::kHeard; ++strikes) {
        const jack_nframes_t moment = recorder->now();
        if (strikes == 0) {
            EXPECT_LT(recorder->peak(0, moment), HeardSynthesizer::kSilent)
                << "sound before a strike";
        }
        strike();
        recorder->waitUntilRecorded(moment + recorder->frames(1000));
        level = recorder->peak(moment, moment + recorder->frames(1000));
    }
    std::cout << "heard at " << level << " dBFS, "
              << recorder->milliseconds(recorder->now() - start) << " ms after the first strike"
              << std::endl;
    EXPECT_GT(level, HeardSynthesizer::kHeard) << rig.program().screen();

    const std::vector<std::string> running = rig.processes();
    for (const char* program : {"tmux", "fluidsynth", "tee", "batonsim", "midiview", "conductor"}) {
        EXPECT_TRUE(std::any_of(running.begin(), running.end(),
                                [&](const std::string& p) {
                                    return p.find(std::string(" ") + program) != std::string::npos;
                                }))
            << program << " is not running: " << testing::PrintToString(running);
    }
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();

    const std::vector<std::string> takes = rig.takeFiles();
    ASSERT_EQ(takes.size(), 2u) << testing::PrintToString(takes);
    EXPECT_TRUE(std::regex_match(takes[0], std::regex(R"(hymn-\d{8}-\d{6}\.mid)"))) << takes[0];
    EXPECT_EQ(takes[1], takes[0].substr(0, takes[0].size() - 4) + ".png");
    EXPECT_NE(rig.program().screen().find("Its picture: " + rig.takes() + "/" + takes[1]),
              std::string::npos);
    EXPECT_NE(rig.program().screen().find("The sound:   FluidSynth with " + soundFont() +
                                          ", heard through JACK"),
              std::string::npos)
        << rig.program().screen();
}

INSTANTIATE_TEST_SUITE_P(Batons, KovexHeard,
                         ::testing::Values(Baton{{"ComputerKeyboard"}, false},
                                           Baton{{"ControllerOnAFifo"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace e2e
