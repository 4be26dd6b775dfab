/*
 * Sends packed short messages to stream-backed MIDI outputs and compares the raw bytes that come
 * out. Device 0 is a regular file that the tests read back, device 1 a FIFO whose reading end the
 * fixture opens when a test asks for it. Handles opened through the fixture are recorded, so they
 * can be closed together by the test or by the destructor. Later tests cover the note-offs written
 * on reset and close, and the lookup of devices by name.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/MidiPlatform.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::readFileBytes;

// Output devices "synth" (a regular file, not there yet) and "pipe" (a FIFO), no system ones.
class MidiOutputTest : public ::testing::Test {
  protected:
    // The FIFO is made here, but the synth file is left for midiOutOpen() to create.
    MidiOutputTest()
        : synthPath(dir.file("synth.mid")),
          fifoPath((testsupport::makeFifo(dir.file("pipe")), dir.file("pipe"))),
          api("KOVEX_MIDI_API", "none"),
          out("KOVEX_MIDI_OUT",
              testsupport::streamDevices({{"synth", synthPath}, {"pipe", fifoPath}})) {}

    // The outputs are closed before the FIFO's reader, and while the temporary folder still
    // exists.
    ~MidiOutputTest() override {
        for (platform::MidiOutHandle handle : opened) {
            platform::midiOutClose(handle);
        }
        if (fifoReader >= 0) {
            ::close(fifoReader);
        }
    }

    // Uses EXPECT rather than ASSERT because it returns a value, so a failed open is reported and
    // the test goes on with whatever handle it got.
    platform::MidiOutHandle open(int device) {
        platform::MidiOutHandle handle = nullptr;
        EXPECT_EQ(platform::midiOutOpen(&handle, device), 0) << "device " << device;
        opened.push_back(handle);
        return handle;
    }

    // Closes in the order of opening, which decides the order of the note-offs when two handles
    // share one file. Clearing the list keeps the destructor from closing them again.
    void closeAll() {
        for (platform::MidiOutHandle handle : opened) {
            platform::midiOutClose(handle);
        }
        opened.clear();
    }

    // With O_NONBLOCK a read-only open of a FIFO returns at once even when no writer has it open.
    void openFifoReader() { fifoReader = ::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK); }

    // The buffer is larger than the 65536 bytes a Linux pipe holds by default, so one read can
    // empty a full FIFO. An empty FIFO makes the read fail or return 0, and both give an empty
    // result.
    Bytes readFifo() {
        Bytes bytes(70000);
        const ssize_t n = ::read(fifoReader, bytes.data(), bytes.size());
        bytes.resize(n > 0 ? n : 0);
        return bytes;
    }

    testsupport::TempDir dir;
    std::string synthPath;
    std::string fifoPath;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv out;
    std::vector<platform::MidiOutHandle> opened;
    // Negative while no reader has been opened, which the destructor checks before closing.
    int fifoReader = -1;
};

// The message carries its status in the low byte and the first and second data bytes above it.
struct SendCase {
    const char* name;
    std::uint32_t message;
    Bytes written;  // empty: the message is refused
};

// The fixture is a plain test class, so the parameter is mixed in through WithParamInterface.
class MidiOutputSendTest : public MidiOutputTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(MidiOutputSendTest, WritesTheBytesItsStatusCallsFor) {
    const platform::MidiOutHandle synth = open(0);
    const int result = platform::midiOutShortMsg(synth, GetParam().message);
    // Success and an empty expectation must exclude each other; the comparison below then shows
    // that a refused message left no partial bytes in the file.
    EXPECT_EQ(result == 0, !GetParam().written.empty());
    EXPECT_EQ(readFileBytes(synthPath), GetParam().written);
}

// The status alone decides the length, and bits above it are ignored: 0x11643C90 writes 0x90, 60,
// 100 and drops 0x11, while 0x3305C2 writes only 0xC2, 5. Refused are a data byte in the place of
// the status, the exclusive bytes 0xF0 and 0xF7, and a data byte above 127 such as the 0x80 in
// 0x408090.
const SendCase kSendCases[] = {
    {"NoteOn", 0x11643C90, {0x90, 60, 100}},
    {"ControlChange", 0x0040B3, {0xB3, 64, 0}},
    {"PitchBend", 0x7F00EF, {0xEF, 0, 127}},
    {"ProgramChange", 0x3305C2, {0xC2, 5}},
    {"ChannelPressure", 0x3340D0, {0xD0, 64}},
    {"TimeCode", 0x3311F1, {0xF1, 0x11}},
    {"SongPosition", 0x3311F2, {0xF2, 0x11, 0x33}},
    {"SongSelect", 0x3303F3, {0xF3, 3}},
    {"TuneRequest", 0x3311F6, {0xF6}},
    {"Clock", 0x3311F8, {0xF8}},
    {"ActiveSensing", 0xFE, {0xFE}},
    {"SystemReset", 0xFF, {0xFF}},
    {"DataByteAsStatus", 0x40, {}},
    {"ExclusiveStart", 0x01F0, {}},
    {"ExclusiveEnd", 0xF7, {}},
    {"DataByteWithTopBitSet", 0x408090, {}},
};

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Messages, MidiOutputSendTest, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiOutputTest, AppendsToAnExistingFileWithoutRunningStatus) {
    // This byte has to stay in front, which shows that the open does not truncate. The two notes
    // share the status 0x90, and it must still be written twice.
    testsupport::writeBytes(synthPath, {0xFE});
    const platform::MidiOutHandle synth = open(0);
    EXPECT_EQ(platform::midiOutShortMsg(synth, 0x403C90), 0);
    EXPECT_EQ(platform::midiOutShortMsg(synth, 0x403E90), 0);
    EXPECT_EQ(readFileBytes(synthPath), (Bytes{0xFE, 0x90, 60, 64, 0x90, 62, 64}));
}

TEST_F(MidiOutputTest, RefusesWithoutAHandleOrAFolderToCreateTheFileIn) {
    EXPECT_NE(platform::midiOutShortMsg(nullptr, 0x403C90), 0);
    // The folder is missing, not just the file, so the open cannot create its target and must
    // leave the handle null.
    testsupport::ScopedEnv missingFolder("KOVEX_MIDI_OUT", dir.file("no/such/folder"));
    platform::MidiOutHandle handle = nullptr;
    EXPECT_NE(platform::midiOutOpen(&handle, 0), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(MidiOutputTest, FifoRefusesWhileNobodyReadsAndDeliversOnceSomeoneDoes) {
    const platform::MidiOutHandle pipe = open(1);
    // Opening the FIFO works without a reader, but sending does not. The refused note is not kept
    // for later either: once a reader is there, only key 62 arrives.
    EXPECT_NE(platform::midiOutShortMsg(pipe, 0x403C90), 0);
    openFifoReader();
    EXPECT_EQ(platform::midiOutShortMsg(pipe, 0x403E90), 0);
    EXPECT_EQ(readFifo(), (Bytes{0x90, 62, 64}));
}

TEST_F(MidiOutputTest, FifoRefusesWhenItsReaderHasGoneAndAcceptsANewOne) {
    openFifoReader();
    const platform::MidiOutHandle pipe = open(1);
    ::close(fifoReader);
    EXPECT_NE(platform::midiOutShortMsg(pipe, 0x403C90), 0);  // no SIGPIPE ends the test
    // The same output handle must find the new reader without being reopened.
    openFifoReader();
    EXPECT_EQ(platform::midiOutShortMsg(pipe, 0x403E90), 0);
    EXPECT_EQ(readFifo(), (Bytes{0x90, 62, 64}));
}

TEST_F(MidiOutputTest, FullFifoRefusesInsteadOfBlocking) {
    openFifoReader();
    const platform::MidiOutHandle pipe = open(1);
    int sent = 0;
    // Nothing reads during the loop, so it ends only when the full FIFO makes a send fail. A send
    // that blocked would hang here.
    while (platform::midiOutShortMsg(pipe, 0x403C90) == 0) {
        ++sent;
    }
    // Every message that was accepted went in whole.
    EXPECT_EQ(readFifo().size() % 3, 0u);
    EXPECT_GT(sent, 0);
}

TEST_F(MidiOutputTest, DeviceIsExclusiveExceptForTheMapper) {
    open(0);
    platform::MidiOutHandle second = nullptr;
    EXPECT_NE(platform::midiOutOpen(&second, 0), 0);
    EXPECT_EQ(second, nullptr);
    // The mapper writes to device 0 and may be opened while that device is already in use; its
    // byte turns up in the synth file.
    const platform::MidiOutHandle mapper = open(platform::kMidiMapper);
    EXPECT_EQ(platform::midiOutShortMsg(mapper, 0xFE), 0);
    EXPECT_EQ(readFileBytes(synthPath), Bytes{0xFE});
    closeAll();
    // Closing has to release the claim on the device, or this open would fail.
    open(0);
}

TEST_F(MidiOutputTest, NumbersAndNamesTheConfiguredDevices) {
    EXPECT_EQ(platform::midiOutGetNumDevs(), 2);
    EXPECT_EQ(platform::midiOutGetName(0), "synth");
    EXPECT_EQ(platform::midiOutGetName(1), "pipe");
    EXPECT_EQ(platform::midiOutGetName(2), "");
    EXPECT_EQ(platform::midiOutGetName(-1), "");
    platform::MidiOutHandle handle = nullptr;
    EXPECT_EQ(platform::midiOutOpen(&handle, 2), platform::kBadDeviceId);
}

TEST_F(MidiOutputTest, DeviceWithoutANameIsCalledByItsPath) {
    // Holds four separators' worth of cases: a bare path, an empty name before '=', an empty entry
    // between two semicolons, which is skipped and takes no number, and the named entry "b".
    testsupport::ScopedEnv unnamed("KOVEX_MIDI_OUT", synthPath + ";=" + fifoPath + ";;b=/x");
    EXPECT_EQ(platform::midiOutGetNumDevs(), 3);
    EXPECT_EQ(platform::midiOutGetName(0), synthPath);
    EXPECT_EQ(platform::midiOutGetName(1), fifoPath);
    EXPECT_EQ(platform::midiOutGetName(2), "b");
}

// Notes left on: 0/60 and 0/62, 2/64 and 9/35; ended: 0/61 by note-off, 2/65 by velocity 0.
// Sustain: down on channels 1 and 3, released again on 3.
const std::vector<std::uint32_t> kPlayed = {
    0x403E90, 0x403C90, 0x403D90, 0x003D80, 0x404092, 0x404192,
    0x004192, 0x642399, 0x7F40B1, 0x4040B3, 0x3F40B3,
};

void play(platform::MidiOutHandle handle) {
    for (const std::uint32_t message : kPlayed) {
        ASSERT_EQ(platform::midiOutShortMsg(handle, message), 0);
    }
}

// The note-offs come in order of channel and then key, not as played: 62 was struck before 60 but
// ends after it. The sustain release follows the notes. Channel 3 needs none, because its last
// value, 0x3F or 63, already counts as released.
const Bytes kSilencing = {0x80, 60, 0, 0x80, 62, 0, 0x82, 64, 0, 0x89, 35, 0, 0xB1, 64, 0};

TEST_F(MidiOutputTest, ResetEndsTheNotesLeftOnAndHeldSustain) {
    const platform::MidiOutHandle synth = open(0);
    play(synth);
    // Everything after this offset was written by the resets, so the played notes need not be
    // listed again.
    const std::size_t playedBytes = readFileBytes(synthPath).size();
    EXPECT_EQ(platform::midiOutReset(synth), 0);
    EXPECT_EQ(platform::midiOutReset(synth), 0);  // nothing is left to end the second time
    const Bytes written = readFileBytes(synthPath);
    EXPECT_EQ(Bytes(written.begin() + playedBytes, written.end()), kSilencing);
}

TEST_F(MidiOutputTest, CloseResetsAndEachOpenEndsOnlyItsOwnNotes) {
    const platform::MidiOutHandle synth = open(0);
    const platform::MidiOutHandle mapper = open(platform::kMidiMapper);
    play(mapper);
    // Key 127 belongs to the synth handle and the other notes to the mapper, though both write to
    // one file. As synth was opened first, closeAll() ends key 127 first and then the mapper's
    // notes.
    EXPECT_EQ(platform::midiOutShortMsg(synth, 0x407F90), 0);
    const std::size_t playedBytes = readFileBytes(synthPath).size();
    closeAll();
    Bytes expected = {0x80, 127, 0};
    expected.insert(expected.end(), kSilencing.begin(), kSilencing.end());
    const Bytes written = readFileBytes(synthPath);
    EXPECT_EQ(Bytes(written.begin() + playedBytes, written.end()), expected);
}

}  // namespace

namespace {

// The number is the index expected from the lookup, or -1 when there is no single match; fits is
// the number of devices that matched.
struct NameCase {
    const char* name;
    const char* text;
    int number;
    int fits;
};

// Lets a failing case be reported by its name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.name;
}

class DeviceNameTest : public ::testing::TestWithParam<NameCase> {};

// A device is found by its whole name, which wins over names that only hold it, or by a part
// of its name that no other device's name holds.
TEST_P(DeviceNameTest, FindsTheOneDeviceANameFits) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv api("KOVEX_MIDI_API", "none");
    testsupport::ScopedEnv out(
        "KOVEX_MIDI_OUT",
        testsupport::streamDevices(
            {{"Synth", dir.file("a")}, {"Synth 2", dir.file("b")}, {"Other out", dir.file("c")}}));
    // No case expects -1 here, so a lookup that left the count unset would fail.
    int fits = -1;
    EXPECT_EQ(platform::midiOutFindNamed(GetParam().text, &fits), GetParam().number);
    EXPECT_EQ(fits, GetParam().fits);
}

// "Synth" also occurs in "Synth 2", yet as a whole name it counts as one match. "her" occurs only
// in "Other out", while "ynth" occurs in two names and therefore selects neither.
INSTANTIATE_TEST_SUITE_P(Names, DeviceNameTest,
                         ::testing::Values(NameCase{"WholeNameOverAnotherHoldingIt", "Synth", 0, 1},
                                           NameCase{"WholeName", "Synth 2", 1, 1},
                                           NameCase{"UniquePart", "her", 2, 1},
                                           NameCase{"PartOfTwo", "ynth", -1, 2},
                                           NameCase{"NoDevice", "Keys", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
