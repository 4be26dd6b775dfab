// OSC over UDP on the loopback address into a baton link: liblo on the test's side sends what a
// phone's app or a Pd patch would, and the link's readings show it.
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conductor/baton/BatonLink.h"
#include "conductor/baton/OscListener.h"
#include "tests/support/TestSupport.h"
#include "toolkit/platform/DatagramSocket.h"

namespace {

class OscListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A free port: the system picks one for a socket of the test's, which then gives it up.
        int port = 0;
        {
            auto probe = platform::DatagramSocket::bind("127.0.0.1", 0, error);
            ASSERT_TRUE(probe) << error;
            port = probe->port();
        }
        ASSERT_TRUE(listener.listen("127.0.0.1", port, error)) << error;
        target = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        raw = platform::DatagramSocket::aim("127.0.0.1", port, error);
        ASSERT_TRUE(raw) << error;
    }
    void TearDown() override { lo_address_free(target); }

    // Waits until the link has queued this many messages in all, then decodes them.
    void decodeWhenQueued(int count) {
        ASSERT_TRUE(testsupport::waitFor([&] { return link.getCount() >= count; }))
            << link.getCount() << " messages queued";
        link.pollInput();
    }
    void sendRaw(const std::vector<std::uint8_t>& bytes) { raw->send(bytes.data(), bytes.size()); }

    BatonLink link;
    OscListener listener{link};
    lo_address target = nullptr;
    std::unique_ptr<platform::DatagramSocket> raw;
};

TEST_F(OscListenerTest, StrikeArrivesAsTheBatonsTriggerReport) {
    lo_send(target, "/kovex/position", "iiii", 1, 20, 30, 40);
    lo_send(target, "/kovex/strike", "ii", 1, 99);
    decodeWhenQueued(6);
    EXPECT_EQ(link.readings.trigger1Pending, 1);
    EXPECT_EQ(link.readings.trigger1Value, 99);
    EXPECT_EQ(link.readings.trigger1X, 20);
    EXPECT_EQ(link.readings.trigger1Y, 30);
    EXPECT_EQ(link.readings.z1, 40);
    EXPECT_EQ(link.trigger1ValueHistory.getCount(), 1);
}

// The strike is stamped on the baton input's clock, so that an interval between a strike of the
// instrument and one of OSC is the time between them.
TEST_F(OscListenerTest, StrikeIsStampedOnTheBatonInputsClock) {
    const std::uint32_t before = link.inputTime();
    lo_send(target, "/kovex/strike", "if", 2, 64.0f);
    decodeWhenQueued(3);
    EXPECT_GE(static_cast<std::uint32_t>(link.readings.trigger2Time), before);
    EXPECT_LE(static_cast<std::uint32_t>(link.readings.trigger2Time), link.inputTime());
}

TEST_F(OscListenerTest, MessagesOfABundleAreAllTaken) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message dial = lo_message_new();
    lo_message_add_int32(dial, 3);
    lo_message_add_int32(dial, 55);
    lo_message position = lo_message_new();
    for (int value : {2, 7, 8, 9}) {
        lo_message_add_int32(position, value);
    }
    lo_bundle_add_message(bundle, "/kovex/dial", dial);
    lo_bundle_add_message(bundle, "/kovex/position", position);
    lo_send_bundle(target, bundle);
    lo_bundle_free_recursive(bundle);
    decodeWhenQueued(4);
    EXPECT_EQ(link.readings.dials[2], 55);
    EXPECT_EQ(link.readings.x2, 7);
    EXPECT_EQ(link.readings.z2, 9);
}

TEST_F(OscListenerTest, MappedAddressPlaysTheBaton) {
    ASSERT_EQ(listener.addRule("/1/fader1 dial 1 from 0 1"), "");
    lo_send(target, "/1/fader1", "f", 1.0f);
    decodeWhenQueued(1);
    EXPECT_EQ(link.readings.dials[0], 127);
}

// Garbage, a message cut short, a bundle whose element runs past its end, a type the message
// does not carry, a strike of a third stick: each is dropped and counted, and what follows
// still plays.
TEST_F(OscListenerTest, MalformedPacketsAreIgnoredAndCounted) {
    sendRaw({0xFF, 0x00, 0x13});
    sendRaw({'/', 'k', 'o', 'v', 'e', 'x', '/', 'd', 'i', 'a', 'l', 0, ',', 'i', 'i', 0, 0, 0});
    sendRaw({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0,  0,   0,   0, 0,
             0,   0,   0,   1,   0,   0,   0,   64, '/', 'a', 0, 0});
    sendRaw({'/', 'a', 0, 0, ',', 'i', 0, 0});
    lo_send(target, "/kovex/strike", "ii", 3, 100);
    lo_send(target, "/nobody/maps/this", "i", 1);
    lo_send(target, "/kovex/dial", "ii", 2, 33);
    decodeWhenQueued(1);
    EXPECT_EQ(link.readings.dials[1], 33);
    EXPECT_EQ(link.readings.trigger1Pending, 0);
    EXPECT_EQ(listener.malformedCount(), 5);
    EXPECT_EQ(listener.unmappedCount(), 1);
}

TEST(OscListenerAddress, PortAlreadyTakenIsRefusedWithTheReason) {
    std::string error;
    auto taken = platform::DatagramSocket::bind("127.0.0.1", 0, error);
    ASSERT_TRUE(taken) << error;
    BatonLink link;
    OscListener listener(link);
    EXPECT_FALSE(listener.listen("127.0.0.1", taken->port(), error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace
