// conductor and OSC on the loopback address: the test sends /kovex/ messages to --osc-listen
// through liblo, beside a batonsim that strikes nothing, and the score plays as it does for
// batonsim's own strikes; a receiver of the test's hears --osc-send, and what it hears matches
// the recording's markers; kovex passes both on. Another address is listened on only inside a
// network namespace of the test's own.
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/KovexRig.h"
#include "toolkit/platform/DatagramSocket.h"

namespace {

using e2e::ConductorStage;

// One OSC message as the receiver read it: its address, and each argument as text.
struct Heard {
    std::string address;
    std::vector<std::string> arguments;
};

// A UDP socket of the test's on 127.0.0.1, reading each datagram with liblo.
class OscReceiver {
  public:
    OscReceiver() {
        std::string error;
        socket = platform::DatagramSocket::bind("127.0.0.1", 0, error);
        if (socket) {
            socket->startReceiving(
                [this](const std::uint8_t* data, std::size_t size) { read(data, size); });
        }
    }
    int port() const { return socket ? socket->port() : -1; }
    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

  private:
    // Copied out of liblo's argument, which lies on a 4-byte boundary.
    static std::string text(char type, const lo_arg* argument) {
        const char* const bytes = reinterpret_cast<const char*>(argument);
        if (type == LO_STRING) {
            return bytes;
        }
        std::int32_t whole = 0;
        float real = 0;
        std::memcpy(type == LO_FLOAT ? static_cast<void*>(&real) : &whole, bytes, 4);
        return type == LO_FLOAT ? std::to_string(real) : std::to_string(whole);
    }

    void read(const std::uint8_t* data, std::size_t size) {
        int result = 0;
        void* bytes = const_cast<std::uint8_t*>(data);
        lo_message message = lo_message_deserialise(bytes, size, &result);
        if (message == nullptr) {
            return;
        }
        Heard one{lo_get_path(bytes, size), {}};
        const char* types = lo_message_get_types(message);
        for (int i = 0; i < lo_message_get_argc(message); ++i) {
            one.arguments.push_back(text(types[i], lo_message_get_argv(message)[i]));
        }
        lo_message_free(message);
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(one);
    }

    std::mutex mutex;
    std::vector<Heard> messages;
    std::unique_ptr<platform::DatagramSocket> socket;
};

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

// The markers of a recording and the messages heard, as one line each of the kinds both tell:
// "strike VELOCITY" for stick 1, "beat BAR" for each beat (the recording's bar being its last
// measure marker).
std::vector<std::string> markedStrikesAndBeats(const std::vector<e2e::RecordedEvent>& take) {
    std::vector<std::string> lines;
    std::string bar = "0";
    for (const e2e::RecordedEvent& event : take) {
        if (event.marker.rfind("measure ", 0) == 0) {
            bar = event.marker.substr(8);
        } else if (event.marker.rfind("strike ", 0) == 0) {
            lines.push_back(event.marker);
        } else if (event.marker.rfind("beat ", 0) == 0) {
            lines.push_back("beat " + bar);
        }
    }
    return lines;
}

std::vector<std::string> heardStrikesAndBeats(const std::vector<Heard>& heard) {
    std::vector<std::string> lines;
    for (const Heard& message : heard) {
        if (message.address == "/kovex/strike" && message.arguments.at(0) == "1") {
            lines.push_back("strike " + message.arguments.at(1));
        } else if (message.address == "/kovex/beat") {
            lines.push_back("beat " + message.arguments.at(0));
        }
    }
    return lines;
}

class OscSent : public ConductorStage {};

// A take struck through batonsim, recorded, into the second piece: the receiver hears the piece,
// its start, every strike and beat in the recording's order with its velocity and bar, the tempo
// once the strikes have shown one, stick 2's strike, and the stop at the end.
TEST_F(OscSent, ReceiverHearsEveryBeatAndStrikeOfATakeInOrder) {
    OscReceiver receiver;
    ASSERT_GT(receiver.port(), 0);
    startSimulator();
    startReady({"--record", work("take.mid"), "--osc-send",
                "127.0.0.1:" + std::to_string(receiver.port())});
    for (int i = 0; i < 10; ++i) {
        simulator->command("strike 1 " + std::to_string(60 + 5 * i));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    simulator->command("strike 2 99");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] {
        const std::vector<Heard> heard = receiver.heard();
        return !heard.empty() && heard.back().address == "/kovex/stop";
    })) << receiver.heard().size()
        << " messages heard";

    const auto take = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(take);
    const std::vector<Heard> heard = receiver.heard();
    const std::vector<std::string> marked = markedStrikesAndBeats(*take);
    EXPECT_EQ(heardStrikesAndBeats(heard), marked);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), "strike 105"), 1);
    EXPECT_GE(std::count_if(marked.begin(), marked.end(),
                            [](const std::string& line) { return line.rfind("beat", 0) == 0; }),
              8);

    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].address, "/kovex/piece");
    EXPECT_EQ(heard[0].arguments.at(0), "score0.p");
    // The first strike after a start only takes the tempo's reference.
    int beatsSinceStart = -1;
    bool stick2 = false;
    for (const Heard& message : heard) {
        stick2 = stick2 || (message.address == "/kovex/strike" && message.arguments.at(0) == "2");
        if (message.address == "/kovex/start") {
            beatsSinceStart = 0;
        } else if (message.address == "/kovex/beat") {
            ASSERT_GE(beatsSinceStart, 0) << "a beat before the start";
            EXPECT_EQ(message.arguments.at(3), "struck");
            if (++beatsSinceStart > 1) {
                EXPECT_GT(std::stod(message.arguments.at(2)), 0.0) << "a beat without a tempo";
            }
        }
    }
    EXPECT_TRUE(stick2) << "stick 2's strike went unheard";
}

class OscAddress : public ConductorStage {};

// Only the loopback address goes unsaid. Every interface is listened on inside a network
// namespace of the test's own, where nothing else can reach it.
TEST_F(OscAddress, ListeningBeyondTheLoopbackIsSaidInOneLine) {
    launcher = {"/usr/bin/unshare", "--net"};
    if (geteuid() != 0) {
        launcher.push_back("--map-root-user");
    }
    launcher.push_back("--");
    startReady({"--osc-listen", "0.0.0.0:9000"});
    EXPECT_NE(program->screen().find("conductor: listening for OSC on 0.0.0.0:9000: whoever "
                                     "reaches it can strike, move on and silence the music\n"),
              std::string::npos)
        << program->screen();
}

TEST_F(OscAddress, ListeningOnTheLoopbackSaysNothing) {
    startReady({"--osc-listen", std::to_string(freePort())});
    EXPECT_EQ(program->screen().find("OSC"), std::string::npos) << program->screen();
}

// A datagram that is no OSC and a message to an address nothing maps: the music goes on, and
// the end counts them in one line.
TEST_F(OscAddress, IgnoredMessagesAreCountedInOneLineAtTheEnd) {
    const int port = freePort();
    startReady({"--osc-listen", std::to_string(port)});
    std::string error;
    const auto sender = platform::DatagramSocket::aim("127.0.0.1", port, error);
    ASSERT_TRUE(sender) << error;
    const char garbage[] = "not OSC";
    sender->send(garbage, sizeof garbage);
    lo_address target = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    lo_send(target, "/nobody/maps/this", "i", 1);
    lo_send(target, "/kovex/next", "");
    lo_address_free(target);
    ASSERT_TRUE(program->waitForText("SCORE1       \n")) << program->screen();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0);
    EXPECT_NE(program->screen().find("conductor: OSC ignored 1 unreadable or malformed and 1 "
                                     "unmapped messages; --help lists what it takes"),
              std::string::npos)
        << program->screen();
}

// kovex passes both on: a strike of stick 2 sent to --osc-listen comes back through --osc-send.
TEST(KovexOsc, PassesOscInAndOutOnToConductor) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("hymn.mid"), e2e::KovexRig::hymn());
    testsupport::writeText(dir.file("synth"), "");
    OscReceiver receiver;
    const int listened = freePort();
    ASSERT_GT(listened, 0);
    e2e::KovexRig rig(dir.path());
    rig.start({"conduct", "--beat-ms", "300", "--synth", dir.file("synth"), "--osc-send",
               std::to_string(receiver.port()), "--osc-listen", std::to_string(listened), "--takes",
               rig.takes(), dir.file("hymn.mid")});
    const auto heardStrikeOf = [&](const std::string& stick) {
        const std::vector<Heard> heard = receiver.heard();
        return std::any_of(heard.begin(), heard.end(), [&](const Heard& message) {
            return message.address == "/kovex/strike" && message.arguments.at(0) == stick;
        });
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return heardStrikeOf("1"); })) << rig.program().screen();
    lo_address target = lo_address_new("127.0.0.1", std::to_string(listened).c_str());
    lo_send(target, "/kovex/strike", "ii", 2, 77);
    lo_address_free(target);
    EXPECT_TRUE(testsupport::waitFor([&] { return heardStrikeOf("2"); })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
}

INSTANTIATE_TEST_SUITE_P(Strikers, ConductedByOsc,
                         ::testing::Values(Striker{"Batonsim", false}, Striker{"Osc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
