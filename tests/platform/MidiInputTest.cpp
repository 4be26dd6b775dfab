/*
 * Feeds raw MIDI bytes into stream-backed input devices and checks which messages reach the
 * callback, when, and in what order. The fixture points the environment at a temporary FIFO and
 * file, so device 0 is the FIFO and device 1 the file. A test opens and starts a device, writes
 * bytes to its path, and waits for a message count before comparing, because delivery runs on
 * another thread. Messages are packed with the status in the low byte and the data bytes above it,
 * so 0x643C90 is 0x90, 60, 100.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/platform/ReceivedMessages.h"
#include "tests/support/TestSupport.h"
#include "toolkit/platform/Console.h"
#include "toolkit/platform/MidiPlatform.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

// Takes a millisecond over every message, as a busy program's input can.
struct SlowReceiver {
    // The context pointer is the SlowReceiver itself, so it is unwrapped here and the address of
    // the wrapped collector is passed on.
    static void callback(void* self, std::uint32_t message, std::uint32_t time) {
        platform::sleepMilliseconds(1);
        ReceivedMessages::callback(&static_cast<SlowReceiver*>(self)->received, message, time);
    }
    // Held by reference, so that waitForCount() and the closed flag of the fixture's own collector
    // still work when messages come through this wrapper.
    ReceivedMessages& received;
};

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<std::uint32_t>;

// Input devices "keys" (a FIFO) and "recording" (a regular file), no system ones.
class MidiInputTest : public ::testing::Test {
  protected:
    // The comma expressions make the FIFO before its path is stored, so it exists by the time the
    // environment names it. The order of the list passed to streamDevices() gives the device
    // numbers used by the tests.
    MidiInputTest()
        : fifoPath((testsupport::makeFifo(dir.file("keys")), dir.file("keys"))),
          filePath(dir.file("recording.mid")),
          api("KOVEX_MIDI_API", "none"),
          in("KOVEX_MIDI_IN",
             testsupport::streamDevices({{"keys", fifoPath}, {"recording", filePath}})) {
        testsupport::writeBytes(filePath, {});
    }

    // Closes the input if a failed assertion left the test early. The body runs before the members
    // are destroyed, so the collector is still alive while the input's thread may call it.
    ~MidiInputTest() override {
        if (handle != nullptr) {
            platform::midiInClose(handle);
        }
    }

    void openAndStart(int device) {
        ASSERT_EQ(platform::midiInOpen(&handle, device, &ReceivedMessages::callback, &received), 0);
        ASSERT_EQ(platform::midiInStart(handle), 0);
    }

    // The closed flag is set only once midiInClose() has returned, so whatever the collector
    // counts in afterClose was delivered too late. Clearing the handle keeps the destructor from
    // closing it a second time.
    void close() {
        EXPECT_EQ(platform::midiInClose(handle), 0);
        handle = nullptr;
        received.closed = true;
    }

    // Declared first because the paths below are built from it in the constructor; it is also
    // destroyed last, after the variables that name those paths are restored.
    testsupport::TempDir dir;
    std::string fifoPath;
    std::string filePath;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv in;
    ReceivedMessages received;
    platform::MidiInHandle handle = nullptr;
};

TEST_F(MidiInputTest, FifoDeliversParsedMessagesStampedSinceStart) {
    const std::int64_t before = platform::millisecondCounter();
    openAndStart(0);
    platform::sleepMilliseconds(200);
    // The clock 0xF8 interrupts the first note-on and is complete by itself, so it is delivered
    // before the note that 100 then finishes. The last two bytes have no status of their own and
    // reuse 0x90, giving key 62 with velocity 0.
    testsupport::writeBytes(fifoPath, {0x90, 60, 0xF8, 100, 62, 0});
    ASSERT_TRUE(received.waitForCount(3));
    const std::int64_t elapsed = platform::millisecondCounter() - before;
    EXPECT_EQ(received.all(), (Messages{0xF8, 0x643C90, 0x003E90}));
    // The pause after the start puts a floor of 200 ms under the first stamp. The count from
    // before the open is earlier than the start, so the elapsed time is a ceiling for the last
    // one.
    EXPECT_GE(received.time(0), 200u);
    EXPECT_LE(received.time(2), static_cast<std::uint32_t>(elapsed));
}

TEST_F(MidiInputTest, AQueuedMessageEndsTheMainLoopsWaitAndIsThereWhenItEnds) {
    // Nothing is written to this pipe and its write end stays open, so the console sees neither
    // input nor an end of file, and only the MIDI message can end the wait early.
    int keyboard[2];
    ASSERT_EQ(::pipe(keyboard), 0);
    platform::Console console(keyboard[0]);
    openAndStart(0);
    std::thread player([this] {
        platform::sleepMilliseconds(100);
        testsupport::writeBytes(fifoPath, {0x90, 60, 100});
    });
    const std::int64_t start = platform::millisecondCounter();
    // The deadline is 20 seconds away and the check below allows 10, so a wait that merely ran out
    // cannot pass for one that was woken.
    console.waitForInput(start + 20000);
    EXPECT_LT(platform::millisecondCounter() - start, 10000);
    // Compared without waitForCount(), since the message must already be there when the wait
    // returns.
    EXPECT_EQ(received.all(), Messages{0x643C90});
    player.join();
    ::close(keyboard[0]);
    ::close(keyboard[1]);
}

TEST_F(MidiInputTest, FifoOutlivesAWriterThatClosesAndComesBack) {
    openAndStart(0);
    testsupport::writeBytes(fifoPath, {0x90, 60, 100});
    ASSERT_TRUE(received.waitForCount(1));
    // A FIFO reader meets an end of file once its last writer has gone. The input has to survive
    // that and parse what the next writer sends.
    testsupport::writeBytes(fifoPath, {0x80, 60, 0});
    ASSERT_TRUE(received.waitForCount(2));
    EXPECT_EQ(received.all(), (Messages{0x643C90, 0x003C80}));
}

TEST_F(MidiInputTest, FileIsReadFromItsStartThenFollowedAsItGrows) {
    // Written before the open and still expected, unlike bytes waiting in a FIFO. A program change
    // has one data byte, so 0xC0, 5 becomes 0x05C0.
    testsupport::writeBytes(filePath, {0xC0, 5});
    openAndStart(1);
    ASSERT_TRUE(received.waitForCount(1));
    testsupport::writeBytes(filePath, {0x90, 60, 100});
    ASSERT_TRUE(received.waitForCount(2));
    EXPECT_EQ(received.all(), (Messages{0x05C0, 0x643C90}));
}

TEST_F(MidiInputTest, NothingArrivesBeforeStart) {
    ASSERT_EQ(platform::midiInOpen(&handle, 0, &ReceivedMessages::callback, &received), 0);
    // The device is open but not started, so this note must be neither delivered now nor kept for
    // later: after the start only key 62 (0x3E) may appear.
    testsupport::writeBytes(fifoPath, {0x90, 60, 100});
    platform::sleepMilliseconds(100);
    EXPECT_TRUE(received.all().empty());
    ASSERT_EQ(platform::midiInStart(handle), 0);
    testsupport::writeBytes(fifoPath, {0x90, 62, 100});
    ASSERT_TRUE(received.waitForCount(1));
    EXPECT_EQ(received.all(), Messages{0x643E90});
}

// Bytes that arrive while stopped are dropped, on a FIFO and on a growing file alike.
TEST_F(MidiInputTest, StopPausesAndDropsWhatArrivesMeanwhile) {
    for (const int device : {0, 1}) {
        SCOPED_TRACE(device);
        // A fresh collector for each device, so the counts waited for below begin at zero again.
        ReceivedMessages deviceReceived;
        const std::string path = device == 0 ? fifoPath : filePath;
        ASSERT_EQ(
            platform::midiInOpen(&handle, device, &ReceivedMessages::callback, &deviceReceived), 0);
        ASSERT_EQ(platform::midiInStart(handle), 0);
        testsupport::writeBytes(path, {0x90, 60, 100});
        ASSERT_TRUE(deviceReceived.waitForCount(1));
        EXPECT_EQ(platform::midiInStop(handle), 0);
        testsupport::writeBytes(path, {0x90, 61, 100});
        // Gives a wrongly delivered message time to show up before the count is checked.
        platform::sleepMilliseconds(100);
        EXPECT_EQ(deviceReceived.all().size(), 1u);
        ASSERT_EQ(platform::midiInStart(handle), 0);
        testsupport::writeBytes(path, {0x90, 62, 100});
        ASSERT_TRUE(deviceReceived.waitForCount(2));
        EXPECT_EQ(deviceReceived.all(), (Messages{0x643C90, 0x643E90}));
        // The input holds the address of deviceReceived, so it must be closed before that goes out
        // of scope. This also frees the handle for the next device.
        close();
    }
}

TEST_F(MidiInputTest, CloseEndsDeliveryBeforeItReturns) {
    openAndStart(0);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        // Neither the open nor a write may wait for the reader that the close takes away.
        const int fd = ::open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
        const std::uint8_t clocks[4] = {0xF8, 0xF8, 0xF8, 0xF8};
        while (writing) {
            (void)!::write(fd, clocks, sizeof clocks);
        }
        ::close(fd);
    });
    // A hundred clocks show that the stream is in full flow when the close comes.
    ASSERT_TRUE(received.waitForCount(100));
    close();
    // The writer goes on during this pause, so a delivery thread that outlived the close would
    // have bytes to report and would raise afterClose.
    platform::sleepMilliseconds(50);
    writing = false;
    writer.join();
    EXPECT_EQ(received.afterClose, 0);
}

// A receiver slower than its sender never sees the stream pause: start must not wait for a
// quiet moment to skip what waited, nor close for one to end the thread.
TEST_F(MidiInputTest, StartAndCloseReturnWhileTheStreamNeverPauses) {
    std::atomic<bool> writing{true};
    // Opened for both directions, the descriptor needs no other reader, so the FIFO can fill up
    // before the device is opened.
    const int fd = ::open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
    std::thread writer([&] {
        const std::uint8_t clocks[64] = {0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8};
        while (writing) {
            (void)!::write(fd, clocks, 8);
        }
    });
    // Waits until more than 4096 bytes are queued, so that the start has a real backlog to skip.
    ASSERT_TRUE(testsupport::waitFor([&] {
        int waiting = 0;
        return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 4096;
    }));
    // At a millisecond or more for each one-byte message, this receiver falls behind the writer,
    // which sends eight at a time without pausing.
    SlowReceiver slow{received};
    ASSERT_EQ(platform::midiInOpen(&handle, 0, &SlowReceiver::callback, &slow), 0);
    ASSERT_EQ(platform::midiInStart(handle), 0);
    ASSERT_TRUE(received.waitForCount(10));
    close();
    writing = false;
    writer.join();
    ::close(fd);
    EXPECT_EQ(received.afterClose, 0);
}

TEST_F(MidiInputTest, DeviceIsExclusiveAndFreeAgainAfterClose) {
    // An open without a callback still claims the device, so the second open must fail and leave
    // its handle null.
    ASSERT_EQ(platform::midiInOpen(&handle, 0, nullptr, nullptr), 0);
    platform::MidiInHandle second = nullptr;
    EXPECT_NE(platform::midiInOpen(&second, 0, &ReceivedMessages::callback, &received), 0);
    EXPECT_EQ(second, nullptr);
    close();
    openAndStart(0);
}

TEST_F(MidiInputTest, MissingPathOrNumberFailsTheOpen) {
    // Overrides the fixture's list for this test. An entry with no name is listed under its path
    // and counted even though nothing exists there; only opening it fails. Number 1 is past the
    // end of the list and gets kBadDeviceId.
    testsupport::ScopedEnv missing("KOVEX_MIDI_IN", dir.file("absent"));
    EXPECT_EQ(platform::midiInGetNumDevs(), 1);
    EXPECT_EQ(platform::midiInGetName(0), dir.file("absent"));
    EXPECT_EQ(platform::midiInGetName(1), "");
    EXPECT_NE(platform::midiInOpen(&handle, 0, &ReceivedMessages::callback, &received), 0);
    EXPECT_EQ(platform::midiInOpen(&handle, 1, &ReceivedMessages::callback, &received),
              platform::kBadDeviceId);
    EXPECT_EQ(handle, nullptr);
}

// A folder is no MIDI stream: reading it fails at once and for ever, which must not become a
// reading thread that spins.
TEST_F(MidiInputTest, FolderFailsTheOpen) {
    testsupport::ScopedEnv folder("KOVEX_MIDI_IN", dir.path());
    EXPECT_NE(platform::midiInOpen(&handle, 0, &ReceivedMessages::callback, &received), 0);
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
