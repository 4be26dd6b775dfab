// conductor --transport on a JACK dummy server of the test's own: a client of the test's and
// jack_showtime read the bar, beat and tempo it leads.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/transport.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "conductor/lead/JackTransportLead.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/lead/LeadStage.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace lead {
namespace {

class TransportLead : public LeadStage {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        client = jack_client_open("transport-reader", JackNoStartServer, nullptr);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        if (client != nullptr) {
            jack_client_close(client);
        }
    }

    jack_position_t position(jack_transport_state_t* state = nullptr) const {
        jack_position_t pos{};
        const jack_transport_state_t now = jack_transport_query(client, &pos);
        if (state != nullptr) {
            *state = now;
        }
        return pos;
    }

    const std::string serverName = "kovex-transport-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable{"JACK_DEFAULT_SERVER", serverName};
    testsupport::JackServer server{serverName};
    jack_client_t* client = nullptr;
};

TEST_F(TransportLead, BarBeatAndTempoFollowTheScoreAndItsStrikes) {
    writeBars(3, 8);
    startReady({"--transport"});
    jack_transport_state_t state{};
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            position(&state);
            return state == JackTransportRolling;
        },
        5000));
    for (int beat = 0; beat < 9; ++beat) {
        strikeEvery(500, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const jack_position_t pos = position();
        ASSERT_TRUE(pos.valid & JackPositionBBT);
        EXPECT_EQ(pos.bar, beat / 3 + 1) << "beat " << beat;
        EXPECT_EQ(pos.beat, beat % 3 + 1) << "beat " << beat;
        if (beat >= 3) {
            EXPECT_EQ(pos.beats_per_bar, 3.0f) << "beat " << beat;
        }
        // The tempo conductor read from strikes that a busy machine may hand it late.
        if (beat >= 1) {
            EXPECT_NEAR(pos.beats_per_minute, 120.0, 120.0 * 0.05) << "beat " << beat;
        }
    }
    // jack_showtime, which nobody here wrote, reads the same bar and beat.
    e2e::PtyProgram showtime("/usr/bin/jack_showtime", {{"JACK_DEFAULT_SERVER", serverName}},
                             dir.path());
    EXPECT_TRUE(showtime.waitForText("BBT:   3|3|", 5000)) << showtime.screen();
    showtime.sendSignal(SIGTERM);
    showtime.waitForExit(5000);
    program->type("b");
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            position(&state);
            return state == JackTransportStopped;
        },
        5000));
    // After m 2 and z, the transport moves to the second measure counted from where the score
    // goes on, as the conductor counts it, and rolls again.
    program->type("m");
    ASSERT_TRUE(program->waitForText("startmeasure =")) << program->screen();
    program->type("x2\n");
    program->type("z");
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            const jack_position_t pos = position(&state);
            return state == JackTransportRolling && pos.bar == 2 && pos.beat == 1;
        },
        5000))
        << position().bar << "|" << position().beat;
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// The threads of this process.
long threadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// Closed, the lead leaves none of libjack's threads behind: its client's process thread, left
// running into the closed client, crashed the program at exit.
TEST(TransportLeadClient, ClosingItEndsEveryThreadItStarted) {
    const std::string serverName = "kovex-transport-" + std::to_string(::getpid());
    testsupport::ScopedEnv serverVariable{"JACK_DEFAULT_SERVER", serverName};
    testsupport::JackServer server{serverName};
    ASSERT_TRUE(server.ready());
    const long before = threadCount();
    {
        std::string error;
        const std::unique_ptr<JackTransportLead> lead = JackTransportLead::open(error);
        ASSERT_NE(lead, nullptr) << error;
        lead->started({0, 0});
        lead->beat({{0, 0}, 500, true});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_GT(threadCount(), before);
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return threadCount() == before; }, 3000))
        << threadCount() << " threads, " << before << " before the lead";
}

}  // namespace
}  // namespace lead
