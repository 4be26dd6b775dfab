// The platform's WinMM half through the layer's own MIDI services, on the stand-in of winmm.dll
// that sits beside this test: two output devices of one name that open once at a time, one
// input device that the test plays into.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/MidiPlatform.h"
#include "toolkit/platform/ShortMessage.h"

namespace {

using platform::packMessage;

constexpr int kAllocated = 4;

// Reads and empties the record in one call, so a second call returns just what was sent in
// between. The device is the system's own number, which differs from the layer's once a stream is
// listed first: layer output 2 is system device 1 there.
std::vector<std::uint32_t> takeSent(UINT device) {
    using Take = UINT (*)(UINT, DWORD*, UINT);
    // Looked up at run time in the winmm.dll already loaded; GetModuleHandleA does not load it.
    const auto take = reinterpret_cast<Take>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winmm.dll"), "standInTakeSent")));
    DWORD messages[256];
    const UINT count = take(device, messages, 256);
    return std::vector<std::uint32_t>(messages, messages + count);
}

void play(UINT device, std::uint32_t message) {
    using Play = void (*)(UINT, DWORD);
    const auto deliver = reinterpret_cast<Play>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winmm.dll"), "standInPlay")));
    deliver(device, message);
}

class WinMmHalf : public ::testing::Test {
  protected:
    // The records live in the DLL and outlast a test, so both are emptied before each one.
    WinMmHalf() {
        takeSent(0);
        takeSent(1);
    }

    // One stream device before the system's, as a performer might have.
    testsupport::TempDir dir;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "winmm"};
    // Uses the path from dir, which must therefore stay declared above it.
    testsupport::ScopedEnv outputs{"KOVEX_MIDI_OUT", "Recorder=" + dir.file("out.mid")};
    testsupport::ScopedEnv inputs{"KOVEX_MIDI_IN", ""};
};

TEST_F(WinMmHalf, ListsTheSystemDevicesAfterTheStreamsAndTellsApartTwoOfOneName) {
    ASSERT_EQ(platform::midiOutGetNumDevs(), 3);
    EXPECT_EQ(platform::midiOutGetName(0), "Recorder");
    EXPECT_EQ(platform::midiOutGetName(1), "Stand-in Synth");
    EXPECT_EQ(platform::midiOutGetName(2), "Stand-in Synth 2");
    EXPECT_EQ(platform::midiOutList()[1].kind, "WinMM");
    ASSERT_EQ(platform::midiInGetNumDevs(), 1);
    EXPECT_EQ(platform::midiInGetName(0), "Stand-in Keys");
}

TEST_F(WinMmHalf, SendsWholeMessagesAndResetEndsTheNotesLeftSounding) {
    platform::MidiOutHandle synth = nullptr;
    ASSERT_EQ(platform::midiOutOpen(&synth, 2), 0);
    EXPECT_EQ(platform::midiOutShortMsg(synth, packMessage(0x91, 64, 90)), 0);
    EXPECT_EQ(platform::midiOutShortMsg(synth, packMessage(0xC0, 5, 0)), 0);
    EXPECT_EQ(platform::midiOutShortMsg(synth, packMessage(0xB0, 64, 127)), 0);
    // A data byte of 0x80 or more is refused before it reaches the system.
    EXPECT_NE(platform::midiOutShortMsg(synth, packMessage(0x90, 0x80, 1)), 0);
    EXPECT_EQ(platform::midiOutClose(synth), 0);
    EXPECT_EQ(takeSent(1),
              (std::vector<std::uint32_t>{packMessage(0x91, 64, 90), packMessage(0xC0, 5, 0),
                                          packMessage(0xB0, 64, 127), packMessage(0x81, 64, 0),
                                          packMessage(0xB0, 64, 0)}));
    EXPECT_TRUE(takeSent(0).empty());
}

TEST_F(WinMmHalf, ADeviceOpensOnceButTheMapperSharesDeviceZero) {
    // Replaces the fixture's stream, so layer number 0 is now system device 0.
    testsupport::ScopedEnv systemOnly("KOVEX_MIDI_OUT", "");
    platform::MidiOutHandle first = nullptr;
    platform::MidiOutHandle second = nullptr;
    platform::MidiOutHandle mapper = nullptr;
    ASSERT_EQ(platform::midiOutOpen(&first, 0), 0);
    EXPECT_EQ(platform::midiOutOpen(&second, 0), kAllocated);
    // The stand-in itself refuses a second open: the mapper goes through the open it has.
    ASSERT_EQ(platform::midiOutOpen(&mapper, platform::kMidiMapper), 0);
    EXPECT_EQ(platform::midiOutShortMsg(mapper, packMessage(0x90, 60, 1)), 0);
    // Ends the mapper's own note 60 and leaves the device open for first, whose note 62 follows.
    EXPECT_EQ(platform::midiOutClose(mapper), 0);
    EXPECT_EQ(platform::midiOutShortMsg(first, packMessage(0x90, 62, 1)), 0);
    EXPECT_EQ(platform::midiOutClose(first), 0);
    EXPECT_EQ(takeSent(0),
              (std::vector<std::uint32_t>{packMessage(0x90, 60, 1), packMessage(0x80, 60, 0),
                                          packMessage(0x90, 62, 1), packMessage(0x80, 62, 0)}));
    // Closed, the device opens again.
    ASSERT_EQ(platform::midiOutOpen(&first, 0), 0);
    EXPECT_EQ(platform::midiOutClose(first), 0);
}

struct Received {
    static void callback(void* self, std::uint32_t message, std::uint32_t) {
        static_cast<Received*>(self)->messages.push_back(message);
    }
    std::vector<std::uint32_t> messages;
};

TEST_F(WinMmHalf, InputDeliversOnlyWhileStartedAndNotAfterClose) {
    Received received;
    platform::MidiInHandle keys = nullptr;
    ASSERT_EQ(platform::midiInOpen(&keys, 0, &Received::callback, &received), 0);
    // Open but not yet started, so this one is dropped.
    play(0, packMessage(0x90, 1, 1));
    ASSERT_EQ(platform::midiInStart(keys), 0);
    play(0, packMessage(0x90, 60, 100));
    play(0, 0xF8);
    ASSERT_EQ(platform::midiInStop(keys), 0);
    play(0, packMessage(0x80, 60, 0));
    ASSERT_EQ(platform::midiInStart(keys), 0);
    play(0, packMessage(0xE0, 0, 64));
    EXPECT_EQ(platform::midiInClose(keys), 0);
    play(0, packMessage(0x90, 2, 2));
    EXPECT_EQ(received.messages, (std::vector<std::uint32_t>{packMessage(0x90, 60, 100), 0xF8,
                                                             packMessage(0xE0, 0, 64)}));
}

TEST_F(WinMmHalf, AnInputOpensOnceAtATime) {
    Received received;
    platform::MidiInHandle first = nullptr;
    platform::MidiInHandle second = nullptr;
    ASSERT_EQ(platform::midiInOpen(&first, 0, &Received::callback, &received), 0);
    EXPECT_EQ(platform::midiInOpen(&second, 0, &Received::callback, &received), kAllocated);
    EXPECT_EQ(platform::midiInClose(first), 0);
}

}  // namespace
