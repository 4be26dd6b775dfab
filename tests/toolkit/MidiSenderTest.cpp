/*
 * Checks what a sender writes to its output device and what it prints when its trace is on. The
 * parameterized cases send through an open device, then compare the captured standard output and
 * the bytes in the device's file. Other tests follow the device's life: sending before opening,
 * opening again, destruction and having no devices at all. Closing a device that has notes
 * sounding adds note-offs to the file, so those tests read the bytes after the close.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "OutputCapture.h"
#include "StreamDeviceSetup.h"
#include "toolkit/MidiSender.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class MidiSenderTest : public ::testing::Test {
  protected:
    StreamDeviceSetup devices;
    MidiSender sender;
};

struct SendCase {
    const char* name;
    std::function<void(MidiSender&)> send;
    Bytes bytes;
    std::string trace;
};

// Takes the devices and the sender from the fixture and adds a case as parameter, so each case
// starts with an empty output file and a closed sender.
class MidiSenderBytes : public MidiSenderTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(MidiSenderBytes, WritesTheMessageAndTracesIt) {
    ASSERT_EQ(sender.open(0), 0);
    sender.setTrace(1);
    {
        // The capture starts after the device is open and ends before the bytes are read, so it
        // holds only what the send printed.
        OutputCapture out(STDOUT_FILENO, devices.scratchFile("stdout"));
        GetParam().send(sender);
        EXPECT_EQ(out.text(), GetParam().trace);
    }
    EXPECT_EQ(devices.outputBytes(0), GetParam().bytes);
}

// Every key of the channels, as velocity-0 note-ons: the bytes and the trace items.
Bytes silenceBytes(int firstChannel, int lastChannel) {
    Bytes bytes;
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        // Each channel gives 128 messages of three bytes, 384 bytes in all; sixteen channels give
        // 6144.
        for (int key = 0; key < 128; ++key) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(0x90 | channel),
                                       static_cast<std::uint8_t>(key), 0});
        }
    }
    return bytes;
}

std::string silenceTrace(int firstChannel, int lastChannel) {
    static const char* const kHex = "0123456789abcdef";
    std::string trace;
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        for (int key = 0; key < 128; ++key) {
            // The channel is the low digit of the status, so channel 10 begins with "(9a:0,0)".
            trace += std::string("(9") + kHex[channel] + ":" + std::to_string(key) + ",0)";
        }
    }
    return trace;
}

// Out-of-range arguments are reduced, not refused. Data keeps seven bits, so 200 becomes 72 and
// 300 becomes 44; a channel keeps four, so 17 becomes 1 and 19 becomes 3. Only -1 given to silence
// stands for all the channels. A program change writes two bytes but its trace still shows a
// second value of 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiSenderBytes,
    ::testing::Values(SendCase{"NoteOnMasksDataToSevenBits",
                               [](MidiSender& s) { s.noteOn(0, 200, 300); },
                               {0x90, 72, 44},
                               "(90:72,44)"},
                      SendCase{"ChannelIsReduced",
                               [](MidiSender& s) { s.noteOn(17, 60, 100); },
                               {0x91, 60, 100},
                               "(91:60,100)"},
                      SendCase{"ControlChange",
                               [](MidiSender& s) { s.controlChange(10, 7, 127); },
                               {0xBA, 7, 127},
                               "(ba:7,127)"},
                      SendCase{"ProgramChangeHasOneDataByte",
                               [](MidiSender& s) { s.programChange(0, 5); },
                               {0xC0, 5},
                               "(c0:5,0)"},
                      SendCase{"PitchBendSendsLsbFirst",
                               [](MidiSender& s) { s.pitchBend(0, 64, 0); },
                               {0xE0, 0, 64},
                               "(e0:0,64)"},
                      SendCase{"StatusKeepsItsLowEightBits",
                               [](MidiSender& s) { s.send(0x1B3, 135, 1, 0); },
                               {0xB3, 7, 1},
                               "(b3:7,1)"},
                      SendCase{"RefusedMessagePrintsX",
                               [](MidiSender& s) {
                                   s.noteOn(0, 60, 100);
                                   s.noteOn(0, 60, 0);
                                   // 0x45 lacks the high bit that marks a status byte, so it is
                                   // refused: nothing is written and the trace prints X after the
                                   // two accepted notes.
                                   EXPECT_NE(s.send(0x45, 1, 2, 0), 0);
                               },
                               {0x90, 60, 100, 0x90, 60, 0},
                               "(90:60,100)(90:60,0)X"},
                      SendCase{"SilenceOneChannel", [](MidiSender& s) { s.silence(19); },
                               silenceBytes(3, 3), silenceTrace(3, 3)},
                      SendCase{"SilenceAllChannels", [](MidiSender& s) { s.silence(-1); },
                               silenceBytes(0, 15), silenceTrace(0, 15)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiSenderTest, SendWithoutAnOpenDeviceIsRefused) {
    sender.setTrace(1);
    OutputCapture out(STDOUT_FILENO, devices.scratchFile("stdout"));
    // Trace output does not depend on a device: the refusal is both returned and printed.
    EXPECT_NE(sender.noteOn(0, 60, 100), 0);
    EXPECT_EQ(out.text(), "X");
}

TEST_F(MidiSenderTest, MapperIsOutputDeviceZero) {
    ASSERT_EQ(sender.open(platform::kMidiMapper), 0);
    // The port keeps the number it was opened with, although the bytes go to device 0.
    EXPECT_EQ(sender.getPort(), -1);
    sender.controlChange(0, 64, 0);
    EXPECT_EQ(devices.outputBytes(0), (Bytes{0xB0, 64, 0}));
}

TEST_F(MidiSenderTest, ReopeningResetsTheNotesStillSounding) {
    ASSERT_EQ(sender.open(1), 0);
    sender.noteOn(2, 60, 100);
    sender.noteOn(2, 64, 0);
    ASSERT_EQ(sender.open(1), 0);
    EXPECT_EQ(sender.getPort(), 1);
    // Opening again ends key 60 with a note-off on its channel, 0x82. Key 64 gets none, because a
    // note-on with velocity 0 leaves nothing sounding.
    EXPECT_EQ(devices.outputBytes(1), (Bytes{0x92, 60, 100, 0x92, 64, 0, 0x82, 60, 0}));
}

TEST_F(MidiSenderTest, DestructionResetsTheDevice) {
    {
        MidiSender synth;
        ASSERT_EQ(synth.open(2), 0);
        synth.noteOn(0, 40, 90);
    }
    // The last three bytes come from the destructor, so they can be read only after the inner
    // scope has ended.
    EXPECT_EQ(devices.outputBytes(2), (Bytes{0x90, 40, 90, 0x80, 40, 0}));
}

TEST_F(MidiSenderTest, TraceSurvivesReopening) {
    // The trace is switched on before any device is open, and opening must not reset it.
    sender.toggleTrace();
    ASSERT_EQ(sender.open(0), 0);
    EXPECT_EQ(sender.getTrace(), 1);
    sender.toggleTrace();
    EXPECT_EQ(sender.getTrace(), 0);
}

class MidiSenderWithoutDevices : public ::testing::TestWithParam<int> {};

TEST_P(MidiSenderWithoutDevices, EndsTheProgramWhateverTheNumber) {
    testsupport::ScopedEnv api("KOVEX_MIDI_API", "none");
    testsupport::ScopedEnv outputs("KOVEX_MIDI_OUT", "");
    MidiSender sender;
    // The exit happens in a child process, so the test program itself goes on and can check the
    // status and the error text.
    EXPECT_EXIT(sender.open(GetParam()), ::testing::ExitedWithCode(1),
                ::testing::Eq("Error: no MIDI output devices\n"));
}

INSTANTIATE_TEST_SUITE_P(Numbers, MidiSenderWithoutDevices, ::testing::Values(-1, 0, 3),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 needs a word of its
                             // own.
                             return info.param == -1 ? std::string("Mapper")
                                                     : "Device" + std::to_string(info.param);
                         });

}  // namespace
