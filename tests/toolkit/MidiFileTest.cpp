/*
 * Checks reading, writing and timing of MIDI files on byte sequences built in memory. Most tests
 * put raw events through track() and midiFileBytes(), read them with readOrFail() and compare
 * events, ticks or milliseconds; the writer tests send a file through write() and read() again.
 * The refused files run as one parameterised test that compares exact error texts, so a changed
 * wording or byte position in the reader must be changed here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::midiFileBytes;

// End of Track with a delta of zero: the meta event 0xFF 0x2F and its length of 0.
const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

// Closes the events with End of Track. Tests about a missing, early or late one pass their bytes
// without this.
Bytes track(Bytes events) {
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

// A failed read is recorded with the reader's own message, but the test goes on with the file as
// it is, because an ASSERT cannot be used in a function that returns a value. Callers therefore
// assert the track count before indexing.
MidiFile readOrFail(const Bytes& bytes) {
    MidiFile file;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    return file;
}

struct Broken {
    const char* name;
    Bytes bytes;
    const char* error;
};

// Lets a failing case print its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Broken& c) {
    return os << c.name;
}

class RefusedFile : public ::testing::TestWithParam<Broken> {};

// A refused file must leave no half-read tracks behind, even when the fault comes after good
// events.
TEST_P(RefusedFile, SaysWhatIsWrongAndKeepsNothing) {
    MidiFile file;
    const Bytes& bytes = GetParam().bytes;
    EXPECT_FALSE(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(file.getError(), GetParam().error);
    EXPECT_TRUE(file.getTracks().empty());
}

// count must not exceed the size, or the subtraction wraps round to a huge length.
Bytes withoutLast(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// 34 bytes: 14 of header, 8 of track header, 8 of events and 4 of End of Track. It is built from
// kEnd at start-up, so it must stay below kEnd in the file.
const Bytes kOneNote = midiFileBytes(0, 96, {track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})});

// Positions in the errors count from the start of the file: the first track's events begin at byte
// 22, after 14 bytes of header and 8 of track header. So in DataByteAbove127 the 200 is at 22 + 3
// = 25, and in DeltaOfFiveBytes the four bytes a delta may have fill 22 to 25, which puts the
// error at 26. SeventeenBytes keeps the header and 3 bytes of the track header. In an SMPTE
// division the high byte is the negative frame rate: 0xE6 is -26.
INSTANTIATE_TEST_SUITE_P(
    Reader, RefusedFile,
    ::testing::Values(
        Broken{"Garbage",
               {'R', 'I', 'F', 'F', 1, 2, 3},
               "not a Standard MIDI File: it does not start with MThd"},
        Broken{"SeventeenBytes", withoutLast(kOneNote, kOneNote.size() - 17),
               "the file ends inside track 1 of 1; it is truncated"},
        Broken{"HeaderCutShort",
               {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
               "the MThd header is cut short; the file is truncated"},
        Broken{"TrackCutShort", withoutLast(kOneNote, 3),
               "the file ends inside track 1 of 1; it is truncated"},
        Broken{"FewerTracksThanDeclared",
               withoutLast(midiFileBytes(1, 96, {track({}), track({})}), 12),
               "the file ends inside track 2 of 2; it is truncated"},
        Broken{"EventCutShortInsideItsTrack", midiFileBytes(0, 96, {{0x00, 0x90, 60}}),
               "track 1: a channel message is cut short at byte 25"},
        Broken{"MetaLongerThanItsTrack", midiFileBytes(0, 96, {{0x00, 0xFF, 0x01, 0x20, 'a'}}),
               "track 1: a meta event is cut short at byte 26"},
        Broken{"DeltaOfFiveBytes", midiFileBytes(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90}}),
               "track 1: an event is cut short at byte 26"},
        Broken{"DataWithoutStatus", midiFileBytes(0, 96, {{0x00, 60, 100}}),
               "track 1: a data byte with no status before it at byte 23"},
        Broken{"SystemCommonStatus", midiFileBytes(0, 96, {{0x00, 0xF2, 1, 2}}),
               "track 1: status 0xF2 at byte 23 cannot stand in a MIDI file"},
        Broken{"DataByteAbove127", midiFileBytes(0, 96, {{0x00, 0x90, 60, 200}}),
               "track 1: a data byte above 127 at byte 25"},
        Broken{"FormatTwo", midiFileBytes(2, 96, {track({})}),
               "format 2 is not supported; save the file as format 0 or 1"},
        Broken{"FormatZeroWithTwoTracks", midiFileBytes(0, 96, {track({}), track({})}),
               "a format 0 file must hold one track, this one declares 2"},
        Broken{"ZeroDivision", midiFileBytes(0, 0, {track({})}), "the division is zero ticks"},
        Broken{"SmpteOfTwentySixFrames", midiFileBytes(0, 0xE628, {track({})}),
               "the SMPTE division gives 26 frames per second; only 24, 25, 29 and 30 exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the recorder writes (format 0, a millisecond a tick): ten hours of a message every
// 2 ms, 72 MB, more than the 64 MB a reader once refused.
TEST(MidiFileReader, ReadsATenHourTakeWhole) {
    constexpr std::uint32_t kTenHoursMs = 10 * 3600 * 1000;
    constexpr std::uint32_t kEveryMs = 2;
    Bytes bytes;
    {
        // The writer's copy is gone before the reading starts, so the two large files are not in
        // memory together.
        MidiFile take;
        take.setFormat(0);
        // The tempo below is 0x07A120, or 500000 microseconds a quarter; over 500 ticks that makes
        // one tick a millisecond.
        take.setTicksPerQuarter(500);
        take.addTrack();
        take.addMeta(0, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
        for (std::uint32_t ms = kEveryMs; ms <= kTenHoursMs; ms += kEveryMs) {
            // Note-ons and note-offs alternate: 2 % 4 is 2, so on; 4 % 4 is 0, so off. The last
            // time, 36000000, divides by 4, hence the closing 0x80 checked below.
            const bool on = ms % (2 * kEveryMs) != 0;
            take.addChannelMessage(0, ms, on ? 0x90 : 0x80, 36 + ms % 48, on ? 90 : 0);
        }
        bytes = take.write();
    }
    // Guards the test itself: a more compact writer could bring the file under the old limit, and
    // the read would then prove nothing.
    ASSERT_GT(bytes.size(), std::size_t{64} << 20);
    const MidiFile file = readOrFail(bytes);
    ASSERT_EQ(file.getTracks().size(), 1u);
    // The tempo and 18000000 messages; End of Track is not counted as an event.
    EXPECT_EQ(file.getTracks()[0].size(), 1 + kTenHoursMs / kEveryMs);
    EXPECT_EQ(file.getTracks()[0].back().status, 0x80);
    EXPECT_DOUBLE_EQ(MidiTempoMap(file).milliseconds(file.getEndTick()), kTenHoursMs);
}

TEST(MidiFileReader, KeepsRunningStatusThroughMetaAndSysExAndSkipsForeignChunks) {
    Bytes bytes = midiFileBytes(1, 96, {track({0x00, 0x90, 60,   100,  // note on
                                               0x10, 62,   90,         // running status
                                               0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,  // SysEx
                                               0x00, 0xFF, 0x05, 0x02, 'l',  'a',   // lyric
                                               0x20, 60,   0,  // running status
                                               0x00, 0xC1, 5})});
    // A chunk of an unknown kind before the track is passed over.
    bytes.insert(bytes.begin() + 14, {'X', 'y', 'z', 'w', 0, 0, 0, 2, 9, 9});
    // The foreign chunk went in at offset 14, right behind the header, whose count still says one
    // track: a skipped chunk must not use up that count.
    const MidiFile file = readOrFail(bytes);
    ASSERT_EQ(file.getTracks().size(), 1u);
    const MidiFile::Track& events = file.getTracks()[0];
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(events[1].tick, 16u);
    EXPECT_EQ(events[1].data1, 62);
    // The payload leaves out 0xF0 and the length byte but keeps the closing 0xF7.
    EXPECT_EQ(file.payload(events[2]), std::string("\x7E\x01\xF7"));
    EXPECT_EQ(events[3].metaType, 0x05);
    EXPECT_EQ(file.payload(events[3]), "la");
    // These bytes had no status of their own. The 0x90 from before the SysEx and the lyric still
    // applies, and the tick is 16 + 32 = 48.
    EXPECT_EQ(events[4].status, 0x90);
    EXPECT_EQ(events[4].data2, 0);
    EXPECT_EQ(events[4].tick, 48u);
    EXPECT_EQ(events[5].status, 0xC1);
    EXPECT_EQ(events[5].data1, 5);
}

TEST(MidiFileReader, EndOfTrackEndsTheTrackAndItsAbsenceIsForgiven) {
    // The first track has a note behind its End of Track, which must be dropped; the second has no
    // End of Track and must keep its one event.
    const MidiFile file = readOrFail(midiFileBytes(
        1, 96, {{0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 61, 1}, {0x00, 0xC0, 1}}));
    ASSERT_EQ(file.getTracks().size(), 2u);
    EXPECT_EQ(file.getTracks()[0].size(), 1u);
    EXPECT_EQ(file.getTracks()[1].size(), 1u);
}

// The silence a file keeps after its last note, as a sequencer leaves it for a reverb to end.
TEST(MidiFileReader, KeepsTheEndOfTrackTimeThroughAWriteAndARead) {
    const MidiFile file = readOrFail(midiFileBytes(
        1, 96,
        {{0x00, 0x90, 60, 1, 0x60, 0x80, 60, 0, 0x83, 0x60, 0xFF, 0x2F, 0x00}, {0x00, 0xC0, 1}}));
    // The first track's note-off is at 0x60 = 96, and its End of Track comes 0x83 0x60 later,
    // which is 3 * 128 + 96 = 480. The other track ends at 0, so the file's end is that of its
    // longest track.
    EXPECT_EQ(file.getEndTick(), 96u + 480u);
    const MidiFile again = readOrFail(file.write());
    EXPECT_EQ(again.getEndTick(), 96u + 480u);
    ASSERT_EQ(again.getTracks().size(), 2u);
    // Note-on and note-off only: the late end survives as a time, not as an extra event.
    EXPECT_EQ(again.getTracks()[0].size(), 2u);
}

TEST(MidiFileWriter, WhatItWritesReadsBackTheSame) {
    MidiFile written;
    written.setFormat(1);
    written.setTicksPerQuarter(480);
    const std::size_t first = written.addTrack();
    written.addMeta(first, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
    const std::size_t second = written.addTrack();
    written.addChannelMessage(second, 0, 0xC3, 19, 0);
    written.addChannelMessage(second, 10, 0x93, 60, 100);
    // Farther than one delta reaches.
    written.addChannelMessage(second, 0x30000000, 0x83, 60, 0);
    MidiFile file;
    const Bytes bytes = written.write();
    ASSERT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    EXPECT_EQ(file.getFormat(), 1);
    EXPECT_EQ(file.getTicksPerQuarter(), 480);
    ASSERT_EQ(file.getTracks().size(), 2u);
    EXPECT_EQ(file.payload(file.getTracks()[0][0]), std::string("\x07\xA1\x20", 3));
    // A delta holds at most 0x0FFFFFFF ticks, so the gap to 0x30000000 takes more than one event
    // to cross. Only channel messages are compared, which leaves out whatever bridges the gap,
    // while their absolute ticks show that no time was lost.
    std::vector<std::string> events;
    for (const MidiFile::Event& event : file.getTracks()[1]) {
        if (event.isChannelMessage()) {
            events.push_back(std::to_string(event.tick) + " " + std::to_string(event.status) + " " +
                             std::to_string(event.data1) + " " + std::to_string(event.data2));
        }
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"0 195 19 0", "10 147 60 100", "805306368 131 60 0"}));
}

TEST(MidiFileWriter, KeepsAnSmpteDivision) {
    // 0xE7 is -25, for 25 frames a second, and 0x28 is 40 ticks a frame.
    const MidiFile smpte = readOrFail(midiFileBytes(0, 0xE728, {track({})}));
    MidiFile file;
    const Bytes bytes = smpte.write();
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
    EXPECT_TRUE(file.isSmpte());
    EXPECT_EQ(file.getSmpteFramesPerSecond(), 25);
    EXPECT_EQ(file.getSmpteTicksPerFrame(), 40);
}

TEST(MidiTempoMap, CountsMillisecondsThroughEveryTempoChange) {
    // 96 ticks a quarter; 120 bpm until tick 96, then 60 bpm, then 240 bpm from tick 192,
    // set in the second track.
    const MidiFile file =
        readOrFail(midiFileBytes(1, 96,
                                 {track({0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}),
                                  track({0x00, 0xFF, 0x58, 0x04, 3, 3, 24, 8, 0x81, 0x40, 0xFF,
                                         0x51, 0x03, 0x03, 0xD0, 0x90})}));
    const MidiTempoMap map(file);
    // No tempo is set at tick 0, so the standard 500 ms a quarter applies and half a quarter takes
    // 250 ms.
    EXPECT_DOUBLE_EQ(map.milliseconds(48), 250);
    EXPECT_DOUBLE_EQ(map.milliseconds(96), 500);
    EXPECT_DOUBLE_EQ(map.milliseconds(144), 1000);
    // 500 ms up to tick 96, 1000 ms for the quarter up to 192, then 96 ticks at 250 ms a quarter:
    // 1750. The last change stands in the second track, so the map must merge the tempos of all
    // tracks.
    EXPECT_DOUBLE_EQ(map.milliseconds(288), 1750);
    ASSERT_EQ(map.getTimeSignatures().size(), 1u);
    EXPECT_EQ(map.getTimeSignatures()[0].numerator, 3);
    // The file stores the denominator as a power of two: 3 stands for 8.
    EXPECT_EQ(map.getTimeSignatures()[0].denominator, 8);
}

TEST(MidiTempoMap, SmpteTicksAreFixedAndTempoOnlySizesTheQuarters) {
    // 30 frames of 10 ticks: 300 ticks a second; a quarter of 1 s at the start.
    const MidiFile file =
        readOrFail(midiFileBytes(0, 0xE20A,
                                 {track({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x10, 0xFF, 0x51,
                                         0x03, 0x07, 0xA1, 0x20})}));
    const MidiTempoMap map(file);
    // 600 ticks at 300 a second are 2000 ms, and the tempo change at tick 16 does not alter that.
    EXPECT_DOUBLE_EQ(map.milliseconds(600), 2000);
    // One second a quarter at 300 ticks a second. The later tempo of half a second would give 150,
    // so it is the one at the start that counts.
    EXPECT_DOUBLE_EQ(map.getTicksPerQuarter(), 300);
}

}  // namespace
