/*
 * Exercises the receiving side from a byte stream to a queue of timed messages. The fixture pairs
 * a set of FIFO devices with one receiver, and a test opens a device, starts it, plays bytes and
 * takes the messages out. Delivery happens apart from the test's own thread, so tests wait for a
 * count before they look at the queue. The last test also holds the process-wide queue mutex to
 * see how the operations fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "OutputCapture.h"
#include "StreamDeviceSetup.h"
#include "toolkit/MidiReceiver.h"
#include "toolkit/platform/QueueMutex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kNote{0x90, 60, 100};

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class MidiReceiverTest : public ::testing::Test {
  protected:
    // The receiver is open on the device but not running: what is played now never arrives,
    // and once started the next message does, after the ones already queued.
    void expectNothingUntilStarted(int device, const Bytes& alreadyQueued) {
        devices.play(device, {0xB0, 7, 100});
        // Gives an unwanted delivery time to show up before the count is checked; without the wait
        // the count would pass too early.
        pause(200);
        EXPECT_EQ(receiver.getCount(), static_cast<int>(alreadyQueued.size() / 3));
        ASSERT_EQ(receiver.start(), 0);
        devices.play(device, kNote);
        Bytes expected = alreadyQueued;
        // The controller change played before the start must be missing here, so only the earlier
        // queue and the note are expected.
        expected.insert(expected.end(), kNote.begin(), kNote.end());
        const int count = static_cast<int>(expected.size() / 3);
        EXPECT_EQ(messageBytes(receiveMessages(receiver, count)), expected);
    }

    StreamDeviceSetup devices;
    MidiReceiver receiver;
};

TEST_F(MidiReceiverTest, DeliversNothingUntilStarted) {
    receiver.open(0);
    ASSERT_EQ(receiver.getPort(), 0);
    expectNothingUntilStarted(0, {});
}

TEST_F(MidiReceiverTest, QueuesMessagesOldestFirstWithTheirTimeSinceStart) {
    receiver.open(1);
    ASSERT_EQ(receiver.start(), 0);
    pause(50);
    devices.play(1, {0x90, 60, 100, 0xC2, 5});
    const std::vector<TimedMessage> messages = receiveMessages(receiver, 2);
    // A program change carries one data byte, so its second one is filled with 0 to keep three
    // bytes a message.
    EXPECT_EQ(messageBytes(messages), (Bytes{0x90, 60, 100, 0xC2, 5, 0}));
    ASSERT_EQ(messages.size(), 2u);
    // The sleep began after start and lasts at least 50 ms, so the first time stamp cannot be
    // smaller.
    EXPECT_GE(messages[0].time, 50u);
    EXPECT_GE(messages[1].time, messages[0].time);
    EXPECT_EQ(messages[0].data3, 0);
}

TEST_F(MidiReceiverTest, TracePrintsEachReceivedItem) {
    expectReception(devices, {0xBF, 7, 127, 0xF8}, {0xBF, 7, 127, 0xF8, 0, 0},
                    "[bf:7,127][f8:0,0]");
}

TEST_F(MidiReceiverTest, PeekReadsBackFromTheNewestWithoutTaking) {
    receiver.open(0);
    ASSERT_EQ(receiver.start(), 0);
    devices.play(0, {0x90, 60, 100, 0x90, 62, 100, 0x90, 64, 100});
    // Peeking sooner could find fewer than three messages and shift what each index means.
    ASSERT_TRUE(testsupport::waitFor([&] { return receiver.getCount() == 3; }));
    EXPECT_EQ(receiver.peek(0).data1, 64);
    EXPECT_EQ(receiver.peek(2).data1, 60);
    EXPECT_EQ(receiver.getCount(), 3);
    EXPECT_EQ(receiver.extract().data1, 60);
}

TEST_F(MidiReceiverTest, FullQueueDropsTheNewestArrivalsAndCountsThem) {
    receiver.open(0);
    ASSERT_EQ(receiver.start(), 0);
    Bytes burst(MidiReceiver::kQueueCapacity, 0xF8);
    // Five messages of a different status follow a queue's worth of 0xF8. If the queue dropped its
    // oldest entries instead, some 0xFA would be among those kept.
    burst.insert(burst.end(), 5, 0xFA);
    devices.play(0, burst);
    ASSERT_TRUE(testsupport::waitFor([&] { return receiver.getDropCount() == 5; }));
    EXPECT_EQ(receiver.getCount(), MidiReceiver::kQueueCapacity);
    const std::vector<TimedMessage> kept = receiveMessages(receiver, MidiReceiver::kQueueCapacity);
    EXPECT_EQ(messageBytes(kept),
              messageBytes(std::vector<TimedMessage>(kept.size(), TimedMessage{0, 0xF8, 0, 0, 0})));

    // Once drained, the queue takes messages again, so an overflow does not block later input.
    devices.play(0, kNote);
    EXPECT_EQ(messageBytes(receiveMessages(receiver, 1)), kNote);
}

TEST_F(MidiReceiverTest, StopPausesDelivery) {
    receiver.open(0);
    ASSERT_EQ(receiver.start(), 0);
    ASSERT_EQ(receiver.stop(), 0);
    expectNothingUntilStarted(0, {});
}

TEST_F(MidiReceiverTest, ReopeningFreesTheOldDeviceAndLeavesTheNewOneStopped) {
    receiver.open(0);
    ASSERT_EQ(receiver.start(), 0);
    devices.play(0, {0xC1, 9});
    ASSERT_TRUE(testsupport::waitFor([&] { return receiver.getCount() == 1; }));

    receiver.open(1);
    EXPECT_EQ(receiver.getPort(), 1);
    // A second receiver can open device 0 only if the first one has let go of it.
    MidiReceiver other;
    other.open(0);
    EXPECT_EQ(other.getPort(), 0);
    // The queue keeps what the old device sent.
    expectNothingUntilStarted(1, {0xC1, 9, 0});
}

TEST_F(MidiReceiverTest, ClosedReceiverCannotStart) {
    // A receiver that was never opened reports port -2, which differs from the mapper's -1 on the
    // sending side.
    EXPECT_EQ(receiver.getPort(), -2);
    EXPECT_NE(receiver.start(), 0);
    EXPECT_NE(receiver.stop(), 0);
}

// Another thread holds the queue mutex past the wait's limit; every queue operation gives up
// for that call, and the queue is untouched.
TEST_F(MidiReceiverTest, OperationsGiveUpWhenTheMutexCannotBeHad) {
    PortOptions impatient;
    impatient.queueWaitMs = 50;
    MidiReceiver hurried(impatient);
    hurried.insert(TimedMessage{7, 0x90, 60, 100, 0});
    platform::QueueMutex& mutex = platform::QueueMutex::shared();
    std::promise<void> held;
    std::promise<void> done;
    std::thread holder([&] {
        mutex.wait(impatient.queueWaitMs);
        held.set_value();
        done.get_future().wait();
        mutex.release();
    });
    // The operations below must not begin until the other thread really has the mutex, or they
    // would succeed.
    held.get_future().wait();
    {
        OutputCapture err(STDERR_FILENO, devices.scratchFile("stderr"));
        // A count of 0 here means that the wait failed, not that the queue is empty: one message
        // is in it.
        EXPECT_EQ(hurried.getCount(), 0);
        EXPECT_EQ(hurried.extract().status, 0);
        hurried.insert(TimedMessage{8, 0x80, 60, 0, 0});
        // One line for each of the three calls: the count, the extraction and the insertion.
        EXPECT_EQ(err.text(),
                  "Error waiting for mutex in MIDI input\n"
                  "Error waiting for mutex in MIDI input\n"
                  "Error waiting for mutex in MIDI input\n");
    }
    done.set_value();
    holder.join();
    // Only the message inserted before the mutex was taken is left; the note-off was discarded,
    // not postponed.
    EXPECT_EQ(messageBytes(receiveMessages(hurried, 1)), kNote);
}

}  // namespace
