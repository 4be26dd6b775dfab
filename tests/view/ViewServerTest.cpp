// The view's server on its own, fed straight from a feed: what a reader hears, what becomes of
// one that never reads, and a feed that nobody empties.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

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

// Nobody empties this feed: telling it never waits, and what finds it full is counted.
TEST(ViewFeedTest, AFullFeedDropsAndCountsWithoutWaiting) {
    ViewFeed feed;
    Lead::Sticks sticks;
    for (std::size_t n = 0; n < ViewFeed::kCapacity + 10; ++n) {
        feed.sticks(sticks);
    }
    EXPECT_EQ(feed.dropped(), 10u);
    ScoreOutline outline;
    feed.pieceStarted("lost.p", outline);
    EXPECT_EQ(feed.dropped(), 11u);
}

}  // namespace
}  // namespace viewtest
