/*
 * Renders scores as MIDI files and checks the files by reading them back. The scores come from
 * score text put through the compiler, from bytes written by hand, or from MIDI files put through
 * MidiToScore. Whatever the source, rendered() hands the bytes to ScoreToMidi and parses the
 * result with MidiFile, so a test fails if the writer's output cannot be read. The other helpers
 * reduce a parsed file to something easy to compare: event lines, meter lines, bar times in
 * milliseconds, or a list of notes sorted by time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreCompiler.h"
#include "conductor/score/ScoreToMidi.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compiles the text and returns whatever bytes came out. A compile error is a non-fatal failure,
// since gtest's fatal assertions need a function returning void, so the calling test carries on
// and may report further mismatches that follow from the first.
Bytes compiled(const std::string& text) {
    std::istringstream in(text);
    ScoreCompiler compiler;
    Bytes score;
    EXPECT_TRUE(compiler.compile(in, score)) << compiler.getError();
    return score;
}

// The file the score becomes, as the project's reader reads it.
MidiFile rendered(const Bytes& score) {
    // The bytes are held in a local while MidiFile parses them. As in compiled(), a failure here
    // is recorded and the file is returned all the same.
    const Bytes bytes = ScoreToMidi().write(score);
    MidiFile file;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    return file;
}

// Each track's events, "tick status data1 data2" in hexadecimal status, or "tick meta TYPE"
// and the bytes it carries.
std::vector<std::vector<std::string>> eventLines(const MidiFile& file) {
    std::vector<std::vector<std::string>> tracks;
    for (const MidiFile::Track& track : file.getTracks()) {
        tracks.emplace_back();
        for (const MidiFile::Event& event : track) {
            char line[64];
            if (event.isChannelMessage()) {
                std::snprintf(line, sizeof line, "%u %x %d %d", event.tick, event.status,
                              event.data1, event.data2);
            } else {
                std::string bytes;
                for (unsigned char c : file.payload(event)) {
                    // Printable bytes stand as themselves and the rest as a dot and their decimal
                    // value, so the tempo bytes 07 53 00 read ".7S.0".
                    bytes +=
                        c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : "." + std::to_string(c);
                }
                std::snprintf(line, sizeof line, "%u meta %x %s", event.tick, event.metaType,
                              bytes.c_str());
            }
            tracks.back().push_back(line);
        }
    }
    return tracks;
}

TEST(ScoreToMidi, WritesWhatTheScorePlaysWithoutTheBaton) {
    // The beats are 48 score ticks apart and each becomes 960 MIDI ticks, so one score tick is 20
    // MIDI ticks: the sustain at score tick 24 lands at 480, and the chordoff at score tick 240
    // lands at 4800. The first measure holds two beats and the second three, hence 2/4 at 0 and
    // 3/4 at 1920.
    const Bytes score = compiled(R"(
        0 reset
        0 tempo 40 0
        0 program 2 19
        0 measure
        0 beat
        0 chord 2 c4 50 e4 60
        0 note 1 g4 70                # track 1 adds 1 to its velocities
        24 sustainon 2                # sustain and bend on the channel below track 2's
        0 pitchbend 2 0 80
        0 velocity 1 0 4
        0 note 1 a4 70
        24 beat
        0 chord 2 d4 50               # ends the chord before
        0 controller 0 0 7 5 5 100 0
        48 measure
        0 beat
        0 tempo 80 0
        48 beat
        48 beat
        48 chordoff 2
    )");
    const MidiFile file = rendered(score);
    EXPECT_EQ(file.getFormat(), 1);
    // Every beat is a quarter note of 960 ticks.
    EXPECT_EQ(file.getTicksPerQuarter(), 960);
    // The tempo bytes 07 53 00 make 480000 microseconds, a beat of 48 ticks at 10 ms, and 0E A6 00
    // makes 960000 for the doubled tempo value. Velocity 70 on track 1 comes out as 71 until the
    // velocity event, and as 70 after it. The two notes of track 1 have no noteoff in the score,
    // so their note-offs stand at the end of the file. The controller event belongs to neither
    // track's notes and is expected in the conductor track.
    const std::vector<std::vector<std::string>> expected{
        {"0 meta 3 conductor", "0 meta 58 .2.2.24.8", "0 meta 51 .7S.0", "960 b5 7 100",
         "1920 meta 58 .3.2.24.8", "1920 meta 51 .14.166.0"},
        {"0 meta 3 track 1", "0 90 67 71", "480 90 69 70", "4800 80 67 0", "4800 80 69 0"},
        {"0 meta 3 track 2", "0 c1 19 0", "0 91 60 52", "0 91 64 62", "480 b0 64 127",
         "480 e0 0 80", "960 81 60 0", "960 81 64 0", "960 91 62 52", "4800 81 62 0"}};
    EXPECT_EQ(eventLines(file), expected);
}

// "tick microseconds" of each tempo event, "tick N/D" of each time signature.
std::vector<std::string> meterLines(const MidiFile& file) {
    std::vector<std::string> lines;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            const std::string bytes = file.payload(event);
            // The cast matters because char may be signed: a byte such as 0xA6 would otherwise
            // turn negative and spoil the shifts below.
            auto byte = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
            if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kTempo) {
                // The length of a quarter note is three bytes, highest first: 07 53 00 gives 7 *
                // 65536 + 83 * 256 = 480000 microseconds.
                lines.push_back(std::to_string(event.tick) + " " +
                                std::to_string(byte(0) << 16 | byte(1) << 8 | byte(2)));
            } else if (event.status == MidiFile::kMeta &&
                       event.metaType == MidiFile::kTimeSignature) {
                // The denominator is stored as a power of two, so a byte of 2 stands for quarters:
                // 1 << 2 is 4.
                lines.push_back(std::to_string(event.tick) + " " + std::to_string(byte(0)) + "/" +
                                std::to_string(1 << byte(1)));
            }
        }
    }
    return lines;
}

// When each bar of the file starts, before its end, as a MIDI player counts them: bar after bar
// of the time signature in force. A time signature that falls inside a bar is a fault, and
// starts a bar there, as players do.
std::vector<double> barLinesMs(const MidiFile& file) {
    const MidiTempoMap tempoMap(file);
    const std::vector<MidiTempoMap::TimeSignature>& signatures = tempoMap.getTimeSignatures();
    std::vector<double> bars;
    // The index of the signature still to come. The first one is taken to be in force from the
    // start and is read as signatures[next - 1], so the tempo map's list must not be empty.
    std::size_t next = 1;
    double barTicks = 0;
    // A bar line that falls exactly on the end tick starts no bar and is not counted.
    for (double tick = 0; tick < file.getEndTick(); tick += barTicks) {
        // Bar lengths are added up as doubles, so the small allowance keeps a rounding error from
        // missing a signature that stands on this bar line.
        if (next < signatures.size() && signatures[next].tick <= tick + 1e-9) {
            EXPECT_DOUBLE_EQ(signatures[next].tick, tick) << "a time signature inside a bar";
            tick = signatures[next++].tick;
        }
        const MidiTempoMap::TimeSignature& signature = signatures[next - 1];
        // The bar's length in file ticks: 3/4 at 960 ticks a quarter gives 3 * 4 / 4 * 960 = 2880.
        barTicks = signature.numerator * 4.0 / signature.denominator * file.getTicksPerQuarter();
        if (next < signatures.size() && signatures[next].tick < tick + barTicks) {
            ADD_FAILURE() << "a time signature at tick " << signatures[next].tick
                          << " inside the bar from tick " << tick;
            // Cutting the bar short makes the next turn of the loop begin exactly at the misplaced
            // signature, so one fault does not shift the bars after it.
            barTicks = signatures[next].tick - tick;
        }
        bars.push_back(tempoMap.milliseconds(tick));
    }
    return bars;
}

// Compares two lists of times one by one. The size is a fatal assertion because the loop indexes
// both lists by the length of the first, but it leaves just this helper: the calling test goes on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double within) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], within) << i;
    }
}

// Beats of 48, 50 and 47 ticks, a tempo change inside a beat, bars of 3, 2 and 4 beats.
TEST(ScoreToMidi, EachBeatIsAQuarterAsLongAsTheBeatSoTheBarsAreTheMeasures) {
    const Bytes score = compiled(R"(
        0 tempo 40 0                  # 10 ms a tick
        0 measure
        0 beat
        0 note 1 c4 80
        48 beat
        50 beat
        10 noteoff 1 c4               # 1080 ms, a tick rounded inside a beat of 47 ticks
        37 measure                    # 1450 ms
        0 beat
        0 note 1 e4 80
        48 tempo 60 0                 # 15 ms a tick from the middle of a beat
        48 beat
        40 measure                    # 3250 ms
        0 beat
        0 noteoff 1 e4
        48 beat
        48 beat
        48 beat
        48 note 1 g4 80               # 6130 ms: the last beat's length goes on
        24 noteoff 1 g4
    )");
    const MidiFile file = rendered(score);
    EXPECT_EQ(file.getTicksPerQuarter(), 960);
    // Each tempo is the beat's own length: 48, 50 and 47 ticks of 10 ms give 480000, 500000 and
    // 470000 microseconds. The fourth beat lasts 96 score ticks, so the tempo change after 48 of
    // them falls at its middle, 2880 + 480 = 3360, and the quarter goes from 96 * 10 to 96 * 15
    // ms. The beat of 40 ticks at 15 ms gives 600000.
    EXPECT_EQ(meterLines(file),
              (std::vector<std::string>{"0 3/4", "0 480000", "960 500000", "1920 470000",
                                        "2880 2/4", "2880 960000", "3360 1440000", "3840 600000",
                                        "4800 4/4", "4800 720000"}));
    // The last 4/4 bar is full at 6130 ms, but the final note sounds on until 6490, so a fourth
    // bar starts there.
    expectNear(barLinesMs(file), {0, 1450, 3250, 6130}, 0.001);
    std::vector<double> notes;
    const MidiTempoMap tempoMap(file);
    for (const MidiFile::Event& event : file.getTracks().at(1)) {
        if (event.isChannelMessage()) {
            notes.push_back(tempoMap.milliseconds(event.tick));
        }
    }
    // The noteoff at 1080 ms lies 10 ticks into a beat of 47, which is 204.26 of its 960 MIDI
    // ticks. A MIDI tick there is about 0.49 ms, so rounding to a whole one stays well within the
    // half millisecond allowed.
    expectNear(notes, {0, 1080, 1450, 3250, 6130, 6490}, 0.5);
    EXPECT_NEAR(tempoMap.milliseconds(file.getEndTick()), 6490, 0.5);
}

// 97 bpm, whose beats fall between the 13 ms score ticks of a conversion for the
// whole-millisecond player, 3/4 and then 4/4 with a tempo change inside a bar, and silence at
// the end.
TEST(ScoreToMidi, AMidiFileWrittenBackKeepsItsBarLinesAndItsEnd) {
    // The delta times are variable-length numbers of seven bits a byte: 84 40 is 4 * 128 + 64 =
    // 576 ticks, two bars of 3/4 at 96 ticks a quarter. The last note ends at 1104 and the track
    // at 1344, which leaves 240 ticks of silence that the round trip has to keep.
    const Bytes bytes = testsupport::midiFileBytes(
        1, 96,
        {{0x00, 0xFF, 0x51, 0x03, 0x09, 0x70, 0x3D,              // 97 bpm
          0x00, 0xFF, 0x58, 0x04, 3,    2,    24,   8,           // 3/4
          0x84, 0x40, 0xFF, 0x58, 0x04, 4,    2,    24, 8,       // 4/4 at 576
          0x30, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,              // 60 bpm at 624
          0x85, 0x50, 0xFF, 0x2F, 0x00},                         // the end at 1344
         {0x00, 0x90, 60, 90, 0x82, 0x3F, 0x80, 60, 0,           // to 319
          0x83, 0x11, 0x90, 64, 90, 0x83, 0x00, 0x80, 64, 0}});  // 720 to 1104
    MidiFile original;
    ASSERT_TRUE(original.read(bytes.data(), bytes.size())) << original.getError();
    MidiToScore::Options coarse;
    coarse.wholeMillisecondTempo = true;
    MidiToScore converter(coarse);
    Bytes score;
    ASSERT_TRUE(converter.convert(original, score)) << converter.getError();
    // The tolerances below are one score tick, so the tick is pinned first: with another length
    // the test would no longer exercise the coarse grid it is meant for.
    ASSERT_EQ(converter.getTickMs(), 13);
    const MidiFile back = rendered(score);
    const std::vector<double> bars = barLinesMs(original);
    // Two bars of 288 ticks reach 576, and two of 384 reach 1344. That is the end tick, so no
    // fifth bar begins.
    ASSERT_EQ(bars.size(), 4u);
    expectNear(barLinesMs(back), bars, converter.getTickMs());
    expectNear({MidiTempoMap(back).milliseconds(back.getEndTick())},
               {MidiTempoMap(original).milliseconds(original.getEndTick())}, converter.getTickMs());
}

// One sounded note. The status byte is kept whole, so comparing it compares the channel as well.
struct Note {
    int status;
    int key;
    int velocity;
    double ms;
};

std::vector<Note> notesOf(const MidiFile& file) {
    const MidiTempoMap tempoMap(file);
    std::vector<Note> notes;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            // A note-on with velocity 0 is a note-off in MIDI and must not be counted as a note.
            if (event.kind() == 0x90 && event.data2 > 0) {
                notes.push_back(
                    {event.status, event.data1, event.data2, tempoMap.milliseconds(event.tick)});
            }
        }
    }
    // Tracks are gathered one after another, so the notes have to be merged by time. The stable
    // sort leaves notes of the same moment in track order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.ms < b.ms; });
    return notes;
}

// The shipped piece, through a score and back: every note on its channel, key and velocity,
// within half a score tick of where the file has it.
// The player keeps the first 29 data bytes of an event, so of a chord of 15 keys it sounds 14.
TEST(ScoreToMidi, AChordLongerThanThePlayerReadsSoundsTheKeysItReads) {
    constexpr int kChordOn = 1;
    constexpr int kKeys = 15;
    // The event's length byte counts the three header bytes and 31 data bytes, the track and 15
    // pairs of key and velocity, 34 in all. Of the 29 data bytes kept, one is the track and 28
    // make 14 pairs.
    Bytes score{3 + 1 + 2 * kKeys, kChordOn, 0, 1};
    for (int key = 60; key < 60 + kKeys; ++key) {
        score.insert(score.end(), {static_cast<std::uint8_t>(key), 100});
    }
    const MidiFile file = rendered(score);
    int noteOns = 0;
    for (const MidiFile::Track& track : file.getTracks()) {
        noteOns += static_cast<int>(std::count_if(track.begin(), track.end(), [](const auto& e) {
            return e.isChannelMessage() && (e.status & 0xF0) == 0x90;
        }));
    }
    EXPECT_EQ(noteOns, kKeys - 1);
}

TEST(ScoreToMidi, AMidiFileComesBackFromItsScoreWithinHalfATick) {
    const Bytes bytes = testsupport::readFileBytes(std::string(KOVEX_SCORE_DIR) + "/chorale.mid");
    MidiFile original;
    ASSERT_TRUE(original.read(bytes.data(), bytes.size())) << original.getError();
    MidiToScore converter({});
    Bytes score;
    ASSERT_TRUE(converter.convert(original, score));
    const std::vector<Note> written = notesOf(original);
    const std::vector<Note> played = notesOf(rendered(score));
    ASSERT_EQ(played.size(), written.size());
    // Guards against a test that passes because both lists are empty or nearly so.
    ASSERT_GT(written.size(), 200u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Notes of one moment may come in another order of tracks.
        EXPECT_NEAR(played[i].ms, written[i].ms, converter.getTickMs() / 2.0) << i;
    }
    // The moment comes first in the tuple, so sorting orders by time and then settles ties by
    // channel, key and velocity.
    auto key = [](const Note& n) { return std::make_tuple(n.ms, n.status, n.key, n.velocity); };
    // Makes the two lists comparable whatever the order of notes within a moment. Times become
    // whole grid steps, so with a grid of 10 ms both 1234 and 1230 turn into 123, and sorting the
    // full tuples then removes the differences in track order. The notes are taken by value
    // because their times are overwritten.
    auto byMoment = [&](std::vector<Note> notes, double grid) {
        std::vector<std::tuple<double, int, int, int>> keys;
        for (Note& n : notes) {
            n.ms = std::round(n.ms / grid);
            keys.push_back(key(n));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    EXPECT_EQ(byMoment(played, converter.getTickMs()), byMoment(written, converter.getTickMs()));
}

}  // namespace
