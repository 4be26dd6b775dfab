// The conductor's ports: a bad device number fails the open and the program goes on, and
// active sensing is queued like any other message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OutputCapture.h"
#include "StreamDeviceSetup.h"
#include "toolkit/MidiReceiver.h"
#include "toolkit/MidiSender.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ConductorPorts : public ::testing::Test {
  protected:
    // The capture starts here, so what a test prints while setting up, before this call, stays out
    // of the compared text.
    std::string errors(const std::function<void()>& action) {
        OutputCapture err(STDERR_FILENO, devices.scratchFile("stderr"));
        action();
        return err.text();
    }

    StreamDeviceSetup devices;
};

// The expected line has no line end; the test adds it.
struct RangeCase {
    const char* name;
    int device;
    std::string line;
};

class ConductorOutputRange : public ConductorPorts,
                             public ::testing::WithParamInterface<RangeCase> {};

// Device 1 is opened and left with a sounding note, so the failed open must also show what becomes
// of it: the bytes end with 0x80 60 0, a note-off for key 60 that the test never sent itself.
TEST_P(ConductorOutputRange, FailsTheOpenAndClosesTheDeviceThatWasOpen) {
    MidiSender sender;
    ASSERT_EQ(sender.open(1), 0);
    sender.noteOn(0, 60, 100);
    int result = 0;
    EXPECT_EQ(errors([&] { result = sender.open(GetParam().device); }), GetParam().line + "\n");
    EXPECT_NE(result, 0);
    // The sender does not fall back to device 1: its port reads -2, as after the other failed
    // opens below.
    EXPECT_EQ(sender.getPort(), -2);
    EXPECT_EQ(devices.outputBytes(1), (Bytes{0x90, 60, 100, 0x80, 60, 0}));
}

// The highest valid number is 3, so 4 tests the edge itself and 9 a number well beyond it.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ConductorOutputRange,
    ::testing::Values(RangeCase{"FarPastTheLast", 9,
                                "Error: maximum device number is: 3, but you tried to access: 9"},
                      RangeCase{"JustPastTheLast", 4,
                                "Error: maximum device number is: 3, but you tried to access: 4"},
                      RangeCase{"BelowTheMapper", -2,
                                "Error: maximum device number is: 3, but you tried to access: -2"}),
    [](const auto& info) { return std::string(info.param.name); });

class ConductorInputRange : public ConductorPorts, public ::testing::WithParamInterface<int> {};

// Two lines are expected in this order: the range with the number asked for, then the general
// failure.
TEST_P(ConductorInputRange, ReportsTheRangeThenTheFailedOpen) {
    MidiReceiver receiver;
    const int device = GetParam();
    const std::string number = std::to_string(device);
    EXPECT_EQ(errors([&] { receiver.open(device); }),
              "Error: MIDI input device " + number + " is out of range: 0..1\n" +
                  "Could not open MIDI input device: " + number + "\n");
    EXPECT_EQ(receiver.getPort(), -2);
}

// With the range 0..1, the values 2 and -1 are the nearest ones outside it on either side.
INSTANTIATE_TEST_SUITE_P(Numbers, ConductorInputRange, ::testing::Values(2, -1),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so -1
                             // cannot serve as one.
                             return std::string(info.param < 0 ? "Negative" : "PastTheLast");
                         });

// The owner must stay alive throughout, since its hold on device 0 causes the refusal. The
// receiver has device 1 open beforehand and still ends at -2, so a refused open costs it the port
// it had.
TEST_F(ConductorPorts, RefusedInputOpenIsReported) {
    MidiReceiver owner;
    owner.open(0);
    MidiReceiver receiver;
    receiver.open(1);
    EXPECT_EQ(errors([&] { receiver.open(0); }),
              "Could not open MIDI input device: 0\n"
              "MIDI input device 0 = keys cannot be opened: already open in this program\n");
    EXPECT_EQ(receiver.getPort(), -2);
}

// A refused output open says why; there is no line of its own for it otherwise.
TEST_F(ConductorPorts, RefusedOutputOpenNamesTheReason) {
    MidiSender owner;
    ASSERT_EQ(owner.open(1), 0);
    MidiSender sender;
    int result = 0;
    EXPECT_EQ(errors([&] { result = sender.open(1); }),
              "MIDI output device 1 = link cannot be opened: already open in this program\n");
    EXPECT_NE(result, 0);
    EXPECT_EQ(sender.getPort(), -2);
}

// The lone byte 0xFE is expected filled up to three bytes, 0xFE 0 0, so that the note after it
// keeps its place.
TEST_F(ConductorPorts, ActiveSensingIsQueuedAndTraced) {
    expectReception(devices, {0xFE, 0x90, 60, 100}, {0xFE, 0, 0, 0x90, 60, 100},
                    "[fe:0,0][90:60,100]");
}

}  // namespace
