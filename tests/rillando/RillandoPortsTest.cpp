// The rillando ports: a bad device number ends the program, and active sensing never reaches
// the queue or the trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "rillando/console/SynthInterface.h"
#include "tests/toolkit/OutputCapture.h"
#include "tests/toolkit/StreamDeviceSetup.h"
#include "toolkit/MidiReceiver.h"
#include "toolkit/MidiSender.h"

namespace {

// The stream devices are set up before each test body, which is what fixes the ranges in the
// messages: outputs 0 to 3 and inputs 0 to 1.
class RillandoPorts : public ::testing::Test {
  protected:
    StreamDeviceSetup devices;
};

TEST_F(RillandoPorts, OutputOutOfRangeEndsTheProgram) {
    MidiSender sender(kSynthPortOptions);
    // The exit happens in a child process, so the test program survives it, and the text is
    // matched against what that child wrote to stderr.
    EXPECT_EXIT(sender.open(4), ::testing::ExitedWithCode(1),
                ::testing::Eq("Error: maximum device number is: 3, but you tried to access: 4\n"));
}

TEST_F(RillandoPorts, InputOutOfRangeEndsTheProgram) {
    MidiReceiver receiver(kSynthPortOptions);
    EXPECT_EXIT(receiver.open(2), ::testing::ExitedWithCode(1),
                ::testing::Eq("Error: MIDI input device 2 is out of range: 0..1\n"));
}

TEST_F(RillandoPorts, RefusedInputOpenIsReported) {
    // Has to stay alive through the second open, because its hold on device 0 is what makes that
    // open fail.
    MidiReceiver owner;
    owner.open(0);
    MidiReceiver receiver(kSynthPortOptions);
    {
        OutputCapture err(STDERR_FILENO, devices.scratchFile("stderr"));
        receiver.open(0);
        EXPECT_EQ(err.text(),
                  "Error: could not open MIDI input device: 0\n"
                  "MIDI input device 0 = keys cannot be opened: already open in this program\n");
    }
    EXPECT_EQ(receiver.getPort(), -2);
}

TEST_F(RillandoPorts, ActiveSensingIsDroppedOnArrival) {
    // The note-on right behind the 0xFE byte must arrive whole, in both the queue and the trace.
    expectReception(devices, {0xFE, 0x90, 60, 100}, {0x90, 60, 100}, "[90:60,100]",
                    kSynthPortOptions);
}

}  // namespace
