/*
 * Feeds hand-written MIDI bytes through MidiFile and MidiToScore and checks the score events that
 * come out. A conversion case writes its expected score as text, which ScoreCompiler turns into
 * the same binary form, so that both sides meet as the lines eventLines prints. A second group
 * checks which tick length is picked when none is given, and how far events move to land on ticks.
 * The last tests cover refused files and waits too long for one event. The order is the same
 * throughout: read the file, build a converter with its options, then convert.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreCompiler.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::midiFileBytes;

// 480 ms a quarter note at 48 ticks a quarter: one tick of the file is one 10 ms score tick.
const Bytes kTempo{0x00, 0xFF, 0x51, 0x03, 0x07, 0x53, 0x00};
// The two tempo bytes count quarter milliseconds, the second in units of 64: 40 and 0 make a tick
// of 10 ms, a 48th of the 480 ms quarter.
const char* const kPrelude = "0 tempo 40 0\n0 channel 1 0\n0 velocity 1 0 4\n";

// Joins pieces of a track into one run of bytes, so that a case spells out only what is special to
// it. Nothing is put between the pieces, so they have to bring their own delta times.
Bytes events(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The score's events one a line, "type delta: data", so that a difference shows where it is.
std::string eventLines(const Bytes& score) {
    std::ostringstream lines;
    // An event is its whole length, its type, its delta and then its data, so the length byte
    // leads to the next event. The second bound in the inner loop stops a length that runs past
    // the end from reading beyond the bytes.
    for (std::size_t at = 0; at + 3 <= score.size(); at += score[at]) {
        // Without int() the bytes would be streamed as characters, not as numbers.
        lines << int(score[at + 1]) << " " << int(score[at + 2]) << ":";
        for (std::size_t i = at + 3; i < at + score[at] && i < score.size(); ++i) {
            lines << " " << int(score[i]);
        }
        lines << "\n";
    }
    return lines.str();
}

std::string compiled(const std::string& text) {
    std::istringstream in(text);
    ScoreCompiler compiler;
    Bytes score;
    // EXPECT_TRUE and not ASSERT_TRUE, which returns without a value and so does not compile in a
    // function that returns one. After a failure the test still compares whatever score there is.
    EXPECT_TRUE(compiler.compile(in, score)) << compiler.getError();
    return eventLines(score);
}

// The beat's length is given in quarter notes: 1.5 is a dotted quarter, two of them to a 6/8 bar.
MidiToScore::Options beatOf(double quarters) {
    MidiToScore::Options options;
    options.meter.beatQuarters = quarters;
    return options;
}

// Fixes the tick instead of leaving it to follow from the first beat: at 20 ms a quarter of 480 ms
// is 24 ticks, not 48.
MidiToScore::Options tickOf(int ms) {
    MidiToScore::Options options;
    options.tickMs = ms;
    return options;
}

struct Conversion {
    const char* name;
    Bytes file;
    std::string score;  // in the text form of scores
    // What was dropped, written "count kind;" in the order getDropped gives it. Left empty, it
    // makes the case check that nothing was dropped.
    std::string dropped = "";
    MidiToScore::Options options = {};
};

// GoogleTest prints a failing case's parameter through this; without it the message would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Conversion& c) {
    return os << c.name;
}

class ConvertedFile : public ::testing::TestWithParam<Conversion> {};

TEST_P(ConvertedFile, BecomesTheScoreEvents) {
    MidiFile file;
    ASSERT_TRUE(file.read(GetParam().file.data(), GetParam().file.size())) << file.getError();
    MidiToScore converter(GetParam().options);
    Bytes score;
    ASSERT_TRUE(converter.convert(file, score)) << converter.getError();
    EXPECT_EQ(eventLines(score), compiled(GetParam().score));
    std::string dropped;
    for (const auto& [kind, count] : converter.getDropped()) {
        dropped += std::to_string(count) + " " + kind + ";";
    }
    EXPECT_EQ(dropped, GetParam().dropped);
}

const Bytes kNoteOn{0x00, 0x90, 60, 100};

// Delta times above 127 take several bytes of seven bits: 0x81 0x10 is 128 + 16 = 144 ticks, three
// quarters. A beat that would fall on the very end of the file is not written, so a lone quarter
// note has one beat. Silence after the last note is kept by a closing "chordoff 0". The first beat
// sets the tick for the whole score, so at half the speed a quarter of 960 ms becomes 96 ticks. In
// the SMPTE case 0x87 0x68 is 1000 ticks of 1 ms, hence 50 + 50. The bend on channel 16 wraps
// round to track 1.
INSTANTIATE_TEST_SUITE_P(
    Files, ConvertedFile,
    ::testing::Values(
        Conversion{"FormatZeroWithOneNote",
                   midiFileBytes(0, 48, {events({kTempo, kNoteOn, {0x30, 0x80, 60, 64}})}),
                   std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n48 noteoff 1 60"},
        Conversion{
            "RunningStatusAndNoteOnsOfVelocityZero",
            midiFileBytes(0, 48,
                          {events({kTempo, kNoteOn, {0x00, 64, 80, 0x60, 60, 0, 0x00, 64, 0}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n0 note 1 64 80\n48 beat\n"
                                    "48 noteoff 1 60\n0 noteoff 1 64"},
        Conversion{
            "SysExAftertouchAndLyricsDroppedAndCounted",
            midiFileBytes(0, 48,
                          {events({kTempo,
                                   {0x00, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0xFF, 0x05, 0x01, 'a'},
                                   kNoteOn,
                                   {0x18, 0xA0, 60, 16, 0x00, 0xD0, 32, 0x18, 0x80, 60, 0, 0x00,
                                    0x80, 61, 0}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n48 noteoff 1 60",
            "1 SysEx messages;1 channel pressure messages;1 key pressure messages;1 lyrics;"
            "1 note-offs with no note sounding;"},
        Conversion{
            "SmpteDivisionAtTheDefaultTempo",
            // 25 frames of 40 ticks: a tick is a millisecond; quarters of 500 ms.
            midiFileBytes(0, 0xE728, {events({kNoteOn, {0x87, 0x68, 0x80, 60, 0}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n50 beat\n50 noteoff 1 60"},
        Conversion{
            "OverlappingNotesOnOneKeyPairedInOrder",
            midiFileBytes(0, 48,
                          {events({kTempo,
                                   kNoteOn,
                                   {0x18, 0x90, 60, 90, 0x18, 0x80, 60, 0, 0x18, 0x80, 60, 0}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n24 note 1 60 90\n24 beat\n"
                                    "0 noteoff 1 60\n24 noteoff 1 60"},
        Conversion{
            "NoteNeverEndedEndsWithTheFile",
            midiFileBytes(0, 48, {events({kTempo, kNoteOn, {0x60, 0xC0, 5}})}),
            std::string(kPrelude) +
                "0 measure\n0 beat\n0 note 1 60 100\n48 beat\n48 program 1 5\n0 noteoff 1 60"},
        Conversion{
            "SilenceBeforeTheEndOfTrackKeptWithItsBeats",
            midiFileBytes(0, 48,
                          {events({kTempo, kNoteOn, {0x30, 0x80, 60, 0, 0x60, 0xFF, 0x2F, 0x00}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n48 beat\n"
                                    "0 noteoff 1 60\n48 beat\n48 chordoff 0"},
        Conversion{"SlowerTempoGivesMoreTicksABeat",
                   // Half as fast from tick 48: the second beat lasts 96 score ticks.
                   midiFileBytes(0, 48,
                                 {events({kTempo,
                                          kNoteOn,
                                          {0x30, 0xFF, 0x51, 0x03, 0x0E, 0xA6, 0x00},
                                          {0x60, 0x80, 60, 0}})}),
                   std::string(kPrelude) +
                       "0 measure\n0 beat\n0 note 1 60 100\n48 beat\n96 beat\n96 noteoff 1 60"},
        Conversion{"TimeSignatureChangeMovesTheBarLines",
                   midiFileBytes(0, 48,
                                 {events({kTempo,
                                          {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8},
                                          kNoteOn,
                                          {0x81, 0x10, 0xFF, 0x58, 0x04, 2, 2, 24, 8},
                                          {0x60, 0x80, 60, 0}})}),
                   std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n48 beat\n48 beat\n"
                                           "48 measure\n0 beat\n48 beat\n48 noteoff 1 60"},
        Conversion{"DottedQuarterBeatsInSixEight",
                   midiFileBytes(0, 48,
                                 {events({kTempo,
                                          {0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8},
                                          kNoteOn,
                                          {0x82, 0x20, 0x80, 60, 0}})}),
                   // The first beat, 720 ms, sets a tick of 15 ms.
                   "0 tempo 60 0\n0 channel 1 0\n0 velocity 1 0 4\n0 measure\n0 beat\n"
                   "0 note 1 60 100\n48 beat\n48 measure\n0 beat\n48 beat\n48 noteoff 1 60",
                   "", beatOf(1.5)},
        Conversion{
            "HoldAndFermataMarkersBecomeHoldPoints",
            midiFileBytes(0, 48,
                          {events({kTempo, kNoteOn, {0x00, 0xFF, 0x06, 0x04, 'h',  'o',  'l',
                                                     'd',  0x30, 0xFF, 0x07, 0x07, 'F',  'E',
                                                     'R',  'M',  'A',  'T',  'A',  0x00, 0xFF,
                                                     0x06, 0x01, 'A',  0x30, 0x80, 60,   0}})}),
            std::string(kPrelude) + "0 measure\n0 beat\n0 note 1 60 100\n0 hold\n48 beat\n"
                                    "0 hold\n48 noteoff 1 60",
            "1 markers;"},
        Conversion{"TickLengthGiven",
                   midiFileBytes(0, 48, {events({kTempo, kNoteOn, {0x30, 0x80, 60, 64}})}),
                   "0 tempo 16 1\n0 channel 1 0\n0 velocity 1 0 4\n0 measure\n0 beat\n"
                   "0 note 1 60 100\n24 noteoff 1 60",
                   "", tickOf(20)},
        Conversion{
            "FormatOneTracksChannelsProgramsControllersAndBends",
            midiFileBytes(
                1, 48,
                {events({kTempo}),
                 {0x00, 0xC0, 19, 0x00, 0xB0, 64, 127, 0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0},
                 {0x00, 0xE1, 0, 80, 0x00, 0x91, 64, 80, 0x00, 0xEF, 127, 127, 0x30, 0x81, 64, 0}}),
            // A bend goes out on the track of the channel above, which the player bends.
            "0 tempo 40 0\n0 channel 1 0\n0 velocity 1 0 4\n0 channel 2 1\n0 velocity 2 0 4\n"
            "0 channel 3 2\n0 velocity 3 0 4\n0 measure\n0 beat\n0 program 1 19\n"
            "0 controller 0 0 64 0 5 127 0\n0 note 1 60 100\n0 pitchbend 3 0 80\n0 note 2 64 80\n"
            "0 pitchbend 1 127 127\n48 noteoff 1 60\n0 noteoff 2 64"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FirstBeat {
    const char* name;
    // Left empty, the file has no tempo event and MIDI's default of 500 ms a quarter applies.
    Bytes tempo;
    // The tick for the whole-millisecond player, and the one chosen for exact timing.
    int wholeMillisecondTick;
    int tick;
};

std::ostream& operator<<(std::ostream& os, const FirstBeat& c) {
    return os << c.name;
}

class DefaultTick : public ::testing::TestWithParam<FirstBeat> {
  protected:
    // The tick's length, checked against the score's TempoSet, and the largest move.
    std::pair<int, double> converted(bool wholeMillisecondTempo) {
        const Bytes bytes =
            midiFileBytes(0, 96, {events({GetParam().tempo, kNoteOn, {0x32, 0x80, 60, 0}})});
        MidiFile file;
        EXPECT_TRUE(file.read(bytes.data(), bytes.size()));
        MidiToScore::Options options;
        options.wholeMillisecondTempo = wholeMillisecondTempo;
        MidiToScore converter(options);
        Bytes score;
        EXPECT_TRUE(converter.convert(file, score));
        // The score opens with its TempoSet: three bytes of length, type and delta, then the tick
        // in quarter milliseconds. A tick of 31 ms is 124 of them, written 60 + 64 * 1.
        EXPECT_EQ(score[3] + 64 * score[4], 4 * converter.getTickMs());
        return {converter.getTickMs(), converter.getLargestShiftMs()};
    }
};

// The note-off at tick 50 of 96 falls between the ticks of a 48th of the beat.
TEST_P(DefaultTick, ForTheWholeMillisecondPlayerIsTheWholeNumberNearestToA48thOfTheFirstBeat) {
    const auto [tick, shift] = converted(true);
    EXPECT_EQ(tick, GetParam().wholeMillisecondTick);
    // The note-off is 25 48ths of the beat in, and moves because the tick is a whole number of
    // milliseconds: at 40 bpm 31.25 becomes 31, and 25 ticks make 775 ms instead of 781.25.
    // Rounding to the nearest tick keeps the move within half a tick.
    EXPECT_GT(shift, 0);
    EXPECT_LE(shift, tick / 2.0);
}

// At 40 bpm the lengths from 31 down to 12 ms all move the note-off by more than 0.5 ms; 11 is the
// first that fits, as 71 ticks make 781 ms, 0.25 early. At 100 bpm 26 ticks of 12 ms make 312,
// exactly 0.5 early, so the limit itself is allowed.
TEST_P(DefaultTick, IsTheLongestUpToA48thOfTheFirstBeatThatMovesNoEventByMoreThanHalfAMillisecond) {
    const auto [tick, shift] = converted(false);
    EXPECT_EQ(tick, GetParam().tick);
    EXPECT_LE(shift, 0.5);
}

// The note-off comes at 260.417 ms at 120 bpm, 312.5 ms at 100 bpm and 781.25 ms at 40 bpm.
INSTANTIATE_TEST_SUITE_P(
    Tempos, DefaultTick,
    ::testing::Values(FirstBeat{"WithoutTempoEvent120Bpm", {}, 10, 10},
                      FirstBeat{"At100Bpm", {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}, 12, 12},
                      FirstBeat{"At40Bpm", {0x00, 0xFF, 0x51, 0x03, 0x16, 0xE3, 0x60}, 31, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiToScore, AFileWithoutTracksIsRefused) {
    // A well-formed header of format 1 with a track count of 0. It reads without error, so the
    // refusal has to come from convert.
    const Bytes header{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};
    MidiFile file;
    ASSERT_TRUE(file.read(header.data(), header.size())) << file.getError();
    MidiToScore converter({});
    Bytes score;
    EXPECT_FALSE(converter.convert(file, score));
    EXPECT_EQ(converter.getError(),
              "the file holds no track, so there is nothing to make a score of");
}

TEST(MidiToScore, LongWaitsBecomeRestsAndAFileOfDaysIsRefused) {
    MidiFile file;
    const Bytes note = midiFileBytes(0, 48, {events({kTempo, kNoteOn, {0x30, 0x80, 60, 0}})});
    ASSERT_TRUE(file.read(note.data(), note.size()));
    // At 1 ms a tick the quarter is longer than 255 ticks, the most that an event's single delta
    // byte can hold.
    MidiToScore converter(tickOf(1));
    Bytes score;
    ASSERT_TRUE(converter.convert(file, score));
    // 480 ticks of 1 ms: a rest of 255 ticks, then the note-off 225 ticks after it.
    EXPECT_NE(eventLines(score).find("6 255:\n23 225: 1 60\n"), std::string::npos)
        << eventLines(score);

    // Ticks of 16 s (the slowest tempo at one tick a quarter), 2^24 of them: years.
    const Bytes years = midiFileBytes(0, 1,
                                      {events({{0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF},
                                               kNoteOn,
                                               {0x88, 0x80, 0x80, 0x00, 0x80, 60, 0}})});
    // 0x88 0x80 0x80 0x00 is 8 * 2^21 = 2^24 ticks, and at 16.777 s each they last nearly nine
    // years.
    ASSERT_TRUE(file.read(years.data(), years.size()));
    MidiToScore refusing({});
    EXPECT_FALSE(refusing.convert(file, score));
    EXPECT_EQ(refusing.getError(), "the file lasts more than 24 hours, longer than a score can be");
}

}  // namespace
