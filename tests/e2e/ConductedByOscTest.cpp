// conductor conducted over OSC: the test sends /kovex/ messages to --osc-listen on the loopback
// address through liblo, beside a batonsim that strikes nothing, and the score plays as it does
// for batonsim's own strikes.
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "toolkit/platform/DatagramSocket.h"

namespace {

using e2e::ConductorStage;

// A port nobody holds now: the system's choice for a socket of the test's, given up again.
int freePort() {
    std::string error;
    const auto probe = platform::DatagramSocket::bind("127.0.0.1", 0, error);
    return probe ? probe->port() : -1;
}

struct Striker {
    const char* name;
    bool osc;
};

class ConductedByOsc : public ConductorStage, public ::testing::WithParamInterface<Striker> {
  protected:
    void SetUp() override {
        const int port = freePort();
        ASSERT_GT(port, 0);
        oscTarget = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        startSimulator();
        startReady({"--osc-listen", std::to_string(port)});
    }
    void TearDown() override { lo_address_free(oscTarget); }

    void strike(int velocity) {
        if (GetParam().osc) {
            lo_send(oscTarget, "/kovex/strike", "ii", 1, velocity);
        } else {
            simulator->command("strike 1 " + std::to_string(velocity));
        }
    }
    void nextScore() {
        if (GetParam().osc) {
            lo_send(oscTarget, "/kovex/next", "");
        } else {
            simulator->command("switch 1");
        }
    }

    std::vector<int> keysPlayed() const {
        std::vector<int> keys;
        for (const platform::ShortMessage& message : synthMessages()) {
            if (message.isNoteOn()) {
                keys.push_back(message.data1);
            }
        }
        return keys;
    }

    lo_address oscTarget = nullptr;
};

// score1.p: beat 1 sounds the strings' chord and the melody's g4, beat 2 its e4, each with the
// strike's loudness.
TEST_P(ConductedByOsc, EachStrikeReleasesTheNextBeatAsTheBatonsDoes) {
    nextScore();
    ASSERT_TRUE(program->waitForText("SCORE1       \nmeasure= 1 ")) << program->screen();
    const std::size_t before = keysPlayed().size();
    strike(100);
    ASSERT_TRUE(testsupport::waitFor([&] { return keysPlayed().size() >= before + 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(keysPlayed().size(), before + 4) << "the score went on without a strike";
    strike(90);
    ASSERT_TRUE(testsupport::waitFor([&] { return keysPlayed().size() >= before + 5; }));
    EXPECT_EQ(keysPlayed()[before + 4], 64);
}

INSTANTIATE_TEST_SUITE_P(Strikers, ConductedByOsc,
                         ::testing::Values(Striker{"Batonsim", false}, Striker{"Osc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
