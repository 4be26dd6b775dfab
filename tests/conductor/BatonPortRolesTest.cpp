/*
 * Types an answer to each port dialog and checks the number it returns and the first line it
 * prints. The roles differ in direction and purpose, and that header line must name both.
 */
#include <gtest/gtest.h>

#include <string>

#include "conductor/console/BatonPortRoles.h"
#include "tests/support/StandardInputPipe.h"
#include "tests/toolkit/StreamDeviceSetup.h"

namespace {

// The answers are typed on standard input; every port is closed.
class BatonDialogs : public ::testing::Test {
  protected:
    StreamDeviceSetup devices;
    BatonLink batonPort;
    MidiSender synthOut;
    MidiHistoryPort otherComputerPort;
    // Refers to the three ports above, so they must be declared before it.
    const BatonPorts ports{batonPort, synthOut, otherComputerPort};
};

TEST_F(BatonDialogs, NameTheDirectionAndTheRole) {
    struct Case {
        const BatonPortRole& role;
        const char* header;
    };
    const Case cases[] = {
        {batonInputRole, "Choose one of the following MIDI input ports for Baton communication:"},
        {batonOutputRole, "Choose one of the following MIDI output ports for Baton communication:"},
        {synthOutputRole,
         "Choose one of the following MIDI output ports for synthesizer communication:"},
    };
    for (const Case& c : cases) {
        // The answer has to be waiting before the dialog runs, because chooseDevice() reads it
        // from standard input.
        StandardInputPipe::type("1\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.role.chooseDevice(ports), 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        // Only the text before the first newline is compared, so the device list may vary.
        EXPECT_EQ(printed.substr(0, printed.find('\n')), c.header);
    }
}

}  // namespace
