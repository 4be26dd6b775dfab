// The view's server on its own, fed straight from a feed: what a reader hears, what becomes of
// one that never reads, and a feed that nobody empties.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreOutline.h"
#include "conductor/view/ViewFeed.h"
#include "conductor/view/ViewServer.h"
#include "tests/support/TestSupport.h"
#include "tests/view/WebSocketClient.h"

namespace viewtest {
namespace {

using nlohmann::json;

class ViewServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
        ASSERT_GT(server.port(), 0);
    }

    // Every event in the messages of a reader until `last` beats have come, in order.
    std::vector<json> readUntilBeat(WebSocketClient& client, int last) {
        std::vector<json> heard;
        while (heard.empty() || heard.back().value("type", "") != "beat" ||
               heard.back()["beat"]["fileBeat"] != last) {
            const std::optional<std::string> message = client.next(5000);
            if (!message) {
                break;
            }
            const json parsed = json::parse(*message);
            for (const json& each : parsed.is_array() ? parsed : json::array({parsed})) {
                heard.push_back(each);
            }
        }
        return heard;
    }

    void beat(int fileBeat) {
        Lead::Beat told;
        told.position.fileBeat = fileBeat;
        told.bar = fileBeat / 4 + 1;
        told.beatInBar = fileBeat % 4 + 1;
        told.msPerBeat = 500;
        told.struck = true;
        feed.beat(told);
    }

    testsupport::TempDir pages;
    ViewFeed feed;
    ViewServer server{feed, pages.path()};
};

TEST_F(ViewServerTest, AReaderHearsTheSnapshotThenEveryEventInOrder) {
    WebSocketClient reader(server.port());
    ASSERT_TRUE(reader.connected());
    const std::optional<std::string> first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(json::parse(*first)["type"], "snapshot");
    for (int n = 0; n < 200; ++n) {
        beat(n);
    }
    const std::vector<json> heard = readUntilBeat(reader, 199);
    ASSERT_EQ(heard.size(), 200u);
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(heard[static_cast<std::size_t>(n)]["beat"]["fileBeat"], n);
    }
    EXPECT_EQ(server.catchUps(), 0u);
}

// A client that never reads fills its socket, then its bounded queue, and is owed the present
// afresh; the reader beside it hears everything, and a late one starts from the take so far.
TEST_F(ViewServerTest, AClientThatNeverReadsIsLeftBehindAndNoOneElseIs) {
    WebSocketClient stalled(server.port(), false);
    WebSocketClient reader(server.port());
    ASSERT_TRUE(reader.connected());
    ASSERT_TRUE(testsupport::waitFor([&] { return server.clients() == 2; }, 5000));
    Lead::Sticks sticks;
    int beats = 0;
    for (int round = 0; round < 400; ++round) {
        for (int n = 0; n < 50; ++n) {
            sticks.x[0] = n;
            feed.sticks(sticks);
        }
        beat(beats++);
        readUntilBeat(reader, beats - 1);
    }
    EXPECT_GT(server.catchUps(), 0u);
    EXPECT_EQ(feed.dropped(), 0u);
    WebSocketClient late(server.port());
    const std::optional<std::string> present = late.next();
    ASSERT_TRUE(present);
    const json snapshot = json::parse(*present);
    EXPECT_EQ(snapshot["type"], "snapshot");
    EXPECT_EQ(snapshot["beats"].size(), static_cast<std::size_t>(beats));
}

TEST_F(ViewServerTest, ClientsThatComeAndGoLeaveNoneBehind) {
    for (int n = 0; n < 50; ++n) {
        WebSocketClient passing(server.port(), n % 2 == 0);
        beat(n);
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return server.clients() == 0; }, 10000))
        << server.clients() << " still connected";
}

TEST_F(ViewServerTest, APieceIsSentWithItsNotes) {
    WebSocketClient reader(server.port());
    ASSERT_TRUE(reader.next());
    ScoreOutline outline;
    feed.pieceStarted("chorale.mid", outline);
    const std::optional<std::string> message = reader.next();
    ASSERT_TRUE(message);
    const json piece = json::parse(*message)[0];
    EXPECT_EQ(piece["type"], "piece");
    EXPECT_EQ(piece["piece"]["name"], "chorale.mid");
}

// A browser that comes late sees the state, the loudness, the rig and the sticks as they were
// told last, and the strikes marked where the sticks stood.
TEST_F(ViewServerTest, ALateBrowserSeesThePresentAsLastTold) {
    feed.playerState(Lead::PlayerState::WaitingForStrike);
    feed.playerState(Lead::PlayerState::Holding);
    feed.loudness({FromStrike, 90});
    feed.rig({true, 2, 96.5, true, false});
    Lead::Sticks sticks;
    sticks.x[1] = 30;
    sticks.y[1] = 40;
    sticks.z[1] = 100;
    sticks.down[1] = true;
    feed.sticks(sticks);
    feed.strike({2, 77, false});
    beat(0);
    WebSocketClient early(server.port());
    readUntilBeat(early, 0);
    WebSocketClient late(server.port());
    const std::optional<std::string> present = late.next();
    ASSERT_TRUE(present);
    const json snapshot = json::parse(*present);
    EXPECT_EQ(snapshot["state"], "holding");
    EXPECT_EQ(snapshot["loudness"], json({{"dynamics", "strike"}, {"value", 90}}));
    EXPECT_EQ(snapshot["rig"], json({{"link", true},
                                     {"linkPeers", 2},
                                     {"linkBpm", 96.5},
                                     {"clock", true},
                                     {"transport", false}}));
    EXPECT_EQ(snapshot["sticks"]["z"], json({0, 100}));
    EXPECT_EQ(snapshot["sticks"]["down"], json({false, true}));
    ASSERT_EQ(snapshot["strikes"].size(), 1u);
    EXPECT_EQ(snapshot["strikes"][0]["stick"], 2);
    EXPECT_EQ(snapshot["strikes"][0]["x"], 30);
    EXPECT_EQ(snapshot["strikes"][0]["y"], 40);
    EXPECT_EQ(snapshot["strikes"][0]["counted"], false);
}

// Nobody empties this feed: telling it never waits, and what finds it full is counted.
TEST(ViewFeedTest, AFullFeedDropsAndCountsWithoutWaiting) {
    // Its queue is too big for a test's stack.
    const auto feed = std::make_unique<ViewFeed>();
    Lead::Sticks sticks;
    for (std::size_t n = 0; n < ViewFeed::kCapacity + 10; ++n) {
        feed->sticks(sticks);
    }
    EXPECT_EQ(feed->dropped(), 10u);
    ScoreOutline outline;
    feed->pieceStarted("lost.p", outline);
    EXPECT_EQ(feed->dropped(), 11u);
}

}  // namespace
}  // namespace viewtest
