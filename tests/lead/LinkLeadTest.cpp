// conductor --link, heard by Link peers in networks of the test's own: LinkHut, which nobody
// here wrote, beside it, and a follower of the test's own on another machine of a private
// network. Every peer, conductor included, is started inside the network namespaces that
// PrivateNetwork makes (unshare -n, entered with nsenter), and the test binary runs in a
// network namespace of its own as well (isolate --network): no Link multicast reaches the
// machine's network.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/MidiTap.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/lead/LeadStage.h"
#include "tests/lead/PrivateNetwork.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace lead {
namespace {

using e2e::PtyProgram;

std::unique_ptr<PtyProgram> startIn(const PrivateNetwork& network, int machine,
                                    const std::string& binary,
                                    const PtyProgram::Environment& environment,
                                    const std::string& folder) {
    std::vector<std::string> words = network.enter(machine);
    const std::string launcher = words.front();
    words.erase(words.begin());
    words.push_back(binary);
    return std::make_unique<PtyProgram>(launcher, environment, folder, words);
}

// The distance of a phase from the one expected, in beats, across the bar line either way.
double phaseError(double phase, double expected, double quantum) {
    const double error = std::fmod(std::fabs(phase - expected), quantum);
    return std::min(error, quantum - error);
}

class LinkLead : public LeadStage {
  protected:
    void startConductor(const PrivateNetwork& network, const std::vector<std::string>& options) {
        ASSERT_TRUE(network.ready()) << "the test's own network could not be made";
        launcher = network.enter(0);
        startReady(options);
    }
};

// LinkHut's status line, redrawn every 10 ms: enabled | peers | quantum | sync [state] | tempo |
// beats | metronome.
struct HutLine {
    int peers = -1;
    double tempo = 0;
};

HutLine lastHutLine(const std::string& screen) {
    const std::size_t end = screen.rfind('\r');
    const std::size_t start = end == std::string::npos ? end : screen.rfind('\r', end - 1);
    HutLine line;
    if (start == std::string::npos) {
        return line;
    }
    std::istringstream fields(screen.substr(start + 1, end - start - 1));
    std::string field;
    std::vector<std::string> parts;
    while (std::getline(fields, field, '|')) {
        parts.push_back(field);
    }
    if (parts.size() >= 5) {
        line.peers = std::atoi(parts[1].c_str());
        line.tempo = std::atof(parts[4].c_str());
    }
    return line;
}

// LinkHut, with Link enabled, on the one machine of a network of the test's own; it plays
// through a JACK server of the test's too.
class LinkHutBeside : public LinkLead {
  protected:
    void SetUp() override {
        ASSERT_TRUE(network.ready());
        {
            testsupport::ScopedEnv variable("JACK_DEFAULT_SERVER", server);
            ASSERT_TRUE(jack.ready());
        }
        hut =
            startIn(network, 0, "/usr/bin/LinkHut", {{"JACK_DEFAULT_SERVER", server}}, dir.path());
        ASSERT_TRUE(hut->waitForText("enabled | num peers")) << hut->screen();
        hut->type("a");
    }
    void TearDown() override {
        if (hut != nullptr) {
            hut->type("q");
            hut->waitForExit(5000);
        }
    }

    PrivateNetwork network{1};
    const std::string server = "kovex-link-" + std::to_string(::getpid());
    testsupport::JackServer jack{server};
    std::unique_ptr<PtyProgram> hut;
};

TEST_F(LinkHutBeside, TakesTheTempoOfEachChangeWithinOneBeat) {
    writeBars(4, 8);
    startConductor(network, {"--link"});
    strikeEvery(500, 2);
    ASSERT_TRUE(testsupport::waitFor([&] { return lastHutLine(hut->screen()).peers == 1; }, 5000))
        << hut->screen();
    // Within 5 %: conductor leads the interval it read, and a busy machine hands it a strike
    // some milliseconds late; bench/run link measures how closely a follower keeps the beat.
    const auto within = [&](double tempo, int ms) {
        return testsupport::waitFor(
            [&] { return std::fabs(lastHutLine(hut->screen()).tempo - tempo) <= tempo * 0.05; },
            ms);
    };
    strikeEvery(500, 1);
    EXPECT_TRUE(within(120.0, 500)) << lastHutLine(hut->screen()).tempo;
    strikeEvery(400, 1);
    EXPECT_TRUE(within(150.0, 400)) << lastHutLine(hut->screen()).tempo;
    EXPECT_EQ(lastHutLine(hut->screen()).peers, 1);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// Enabled, conductor joins at once, as a Link app should: LinkHut sees it before any strike,
// the session keeps LinkHut's tempo, and the measure line counts the peers.
TEST_F(LinkHutBeside, SeesTheConductorJoinAtStartAndKeepsItsTempoUntilABeatLeads) {
    // Each e raises LinkHut's tempo by one, from 120; it takes one key at a time.
    for (double tempo = 121.0; tempo <= 125.0; ++tempo) {
        hut->type("e");
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return std::fabs(lastHutLine(hut->screen()).tempo - tempo) < 0.01; }, 2000))
            << hut->screen();
    }
    // Link takes sessions begun within half a second of each other for equals, one of them
    // chosen at random; LinkHut's is older than that, as a session the conductor joins is.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    writeBars(4, 8);
    startConductor(network, {"--link"});
    EXPECT_TRUE(testsupport::waitFor([&] { return lastHutLine(hut->screen()).peers == 1; }, 5000))
        << hut->screen();
    EXPECT_TRUE(program->waitForText("Link: 1 peer ", 5000)) << program->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(lastHutLine(hut->screen()).tempo, 125.0, 0.01);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// Without any network up (a namespace whose loopback is down) --link says so in one line, and
// the program goes on; without --link the measure line is as it always was.
TEST_F(LinkLead, WithNoNetworkUpSaysSoInOneLine) {
    launcher = ::geteuid() == 0
                   ? std::vector<std::string>{"/usr/bin/unshare", "--net"}
                   : std::vector<std::string>{"/usr/bin/unshare", "--map-root-user", "--net"};
    writeBars(4, 8);
    startReady({"--link"});
    // Said before the ports open, and so before the menu.
    EXPECT_NE(program->screen().find(
                  "conductor: --link: no network is up, so no Link peer can join; bring one up, "
                  "and Link finds it while the program runs"),
              std::string::npos)
        << program->screen();
    EXPECT_TRUE(program->waitForText("Link: 0 peers \r")) << program->screen();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// The test's own follower on the other machine: one line asked, one answered.
class Follower {
  public:
    Follower(const PrivateNetwork& network, const std::string& folder)
        : program(startIn(network, 1, LINK_FOLLOWER_BINARY, {}, folder)) {}

    bool ready() { return program->waitForText("ready"); }

    struct Answer {
        double phase = -1;
        double tempo = 0;
        bool playing = false;
        int peers = -1;
    };
    Answer at(std::int64_t micros, int quantum) {
        program->type("at " + std::to_string(micros) + " " + std::to_string(quantum) + "\n");
        Answer answer;
        if (program->waitForText("at: ", 5000) && program->waitForText("\n", 5000)) {
            const std::string& screen = program->screen();
            const std::size_t start = screen.rfind("at: ");
            std::istringstream(screen.substr(start + 4)) >> answer.phase >> answer.tempo >>
                answer.playing >> answer.peers;
        }
        return answer;
    }
    Answer now(int quantum = 4) { return at(LeadStage::linkMicros(), quantum); }
    void propose(double bpm) {
        program->type("propose " + std::to_string(bpm) + "\n");
        program->waitForText("proposed", 5000);
    }
    int changes() {
        program->type("changes\n");
        int count = -1;
        if (program->waitForText("changes: ", 5000) && program->waitForText("\n", 5000)) {
            const std::string& screen = program->screen();
            count = std::atoi(screen.c_str() + screen.rfind("changes: ") + 9);
        }
        return count;
    }

  private:
    std::unique_ptr<PtyProgram> program;
};

TEST_F(LinkLead, AFollowerOnAnotherMachineKeepsTheBeatTheBarAndTheStartsAndStops) {
    PrivateNetwork network(2);
    ASSERT_TRUE(network.ready());
    Follower follower(network, dir.path());
    ASSERT_TRUE(follower.ready());
    writeBars(3, 12);
    startConductor(network, {"--link"});
    std::int64_t previous = strikeEvery(500, 2).back();
    ASSERT_TRUE(testsupport::waitFor([&] { return follower.now().peers == 1; }, 5000));
    constexpr int kQuantum = 3;
    for (int beat = 2; beat < 12; ++beat) {
        const std::int64_t struck = strikeEvery(500, 1).front();
        // The tempo of the interval struck. The conductor times a strike when its bytes are
        // read, which a busy machine delays by a few milliseconds now and then: a margin of
        // 2.5 % allows that and still tells a tempo taken from whole milliseconds per tick.
        const double conducted = 60e6 / static_cast<double>(struck - previous);
        previous = struck;
        // Asked a little later, so that the strike's beat has reached the other machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Follower::Answer answer = follower.at(struck, kQuantum);
        const double errorMs = phaseError(answer.phase, beat % kQuantum, kQuantum) * 500.0;
        EXPECT_LE(errorMs, 5.0) << "beat " << beat << ": phase " << answer.phase;
        EXPECT_NEAR(answer.tempo, conducted, conducted * 0.05) << "beat " << beat;
    }
    // The score plays, whatever the session joined had said.
    EXPECT_TRUE(follower.now().playing);
    program->type("b");
    EXPECT_TRUE(testsupport::waitFor([&] { return !follower.now().playing; }, 2000));
    program->type("z");
    EXPECT_TRUE(testsupport::waitFor([&] { return follower.now().playing; }, 2000));

    // A tempo the follower proposes while the conductor waits at a beat stays the session's.
    follower.propose(90.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int heard = follower.changes();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(follower.changes(), heard);
    EXPECT_NEAR(follower.now().tempo, 90.0, 0.01);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

// In no-baton mode, --link-follow plays the score at the session's tempo: its MIDI clock shows
// the beat's length, and the conductor leaves the session's tempo alone.
TEST_F(LinkLead, FollowingInNoBatonModePlaysAtTheSessionsTempo) {
    PrivateNetwork network(2);
    ASSERT_TRUE(network.ready());
    testsupport::makeFifo(work("clock"));
    const MidiTap clock(work("clock"));
    moreOutputs = ";Clock=" + work("clock");
    Follower follower(network, dir.path());
    ASSERT_TRUE(follower.ready());
    writeBars(4, 40);
    startConductor(network, {"--link-follow", "--clock", "Clock"});
    ASSERT_TRUE(testsupport::waitFor([&] { return follower.now().peers == 1; }, 5000));
    follower.propose(100.0);
    program->type("n");
    ASSERT_TRUE(program->waitForText("NOBAT MODE ON")) << program->screen();
    // The first beats tell the player how many ticks a beat holds; then 600 ms a beat.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::size_t from = clock.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    const std::size_t clocks = clock.count() - from;
    EXPECT_NEAR(double(clocks), 1800.0 / 600.0 * 24, 4.0);
    EXPECT_NEAR(follower.now().tempo, 100.0, 0.01);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

}  // namespace
}  // namespace lead
