#include <cmath>
#include <string>
#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ExactPassFixture.h"
#include "toolkit/MidiFile.h"

namespace {

constexpr int kStrikeIntervalMs = 495;
constexpr int kChordKeys = 8;
constexpr int kFirstChordKey = 60;
constexpr int kOffBeatKey = 79;

std::string sampleScore(const std::string& name) {
    return std::string(KOVEX_SCORE_DIR) + "/" + name;
}

Bytes converted(const MidiFile& file) {
    MidiToScore converter({});
    Bytes score;
    EXPECT_TRUE(converter.convert(file, score)) << converter.getError();
    return score;
}

Bytes convertedFile(const std::string& path) {
    const Bytes bytes = testsupport::readFileBytes(path);
    MidiFile file;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    return converted(file);
}

// A MIDI file at 120 bpm in 4/4: on every quarter an 8-note chord, and an eighth note off the
// beat, half way to the next one.
Bytes chordsAndOffBeats(int beats) {
    constexpr int kQuarter = 480;
    MidiFile file;
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
    file.addMeta(track, 0, MidiFile::kTimeSignature, std::string("\x04\x02\x18\x08", 4));
    for (int beat = 0; beat < beats; ++beat) {
        const auto on = static_cast<std::uint32_t>(beat * kQuarter);
        for (int k = 0; k < kChordKeys; ++k) {
            file.addChannelMessage(track, on, 0x90, kFirstChordKey + k, 90);
        }
        file.addChannelMessage(track, on + kQuarter / 2, 0x90, kOffBeatKey, 90);
        for (int k = 0; k < kChordKeys; ++k) {
            file.addChannelMessage(track, on + kQuarter - 20, 0x80, kFirstChordKey + k, 0);
        }
        file.addChannelMessage(track, on + kQuarter - 10, 0x80, kOffBeatKey, 0);
    }
    return converted(file);
}

class ExactPlayback : public ExactPassFixture {
  protected:
    ExactPlayback() { player.useExactTiming(passTime); }
};

TEST_F(ExactPlayback, AStrikePlaysTheBeatsFirstEventsInItsOwnPass) {
    startWith(joined({scoreEvent(Beat, 0), scoreEvent(SingleNoteOn, 0, {1, 60, 50}),
                      scoreEvent(SingleNoteOn, 0, {1, 64, 50}), scoreEvent(Beat, 96)}));
    strikeAt(1000, 1000.25);
    EXPECT_EQ(noteOnTimes(60), std::vector<double>{1000.25});
    EXPECT_EQ(noteOnTimes(64), std::vector<double>{1000.25});
}

// The whole-millisecond player would catch the chord up as late, unsounded.
TEST_F(ExactPlayback, AChordDueInTheStrikesOwnPassSoundsAsWritten) {
    startWith(
        joined({scoreEvent(Beat, 0), scoreEvent(ChordOn, 150, {1, 64, 50}), scoreEvent(Beat, 0),
                scoreEvent(SingleNoteOn, 0, {1, 60, 50}), scoreEvent(Beat, 96)}));
    strikeAt(1000, 1000.0);
    strikeAt(1150, 1150.0);
    EXPECT_EQ(noteOnTimes(64), std::vector<double>{1150.0});
    EXPECT_EQ(noteOnTimes(60), std::vector<double>{1150.0});
}

TEST_F(ExactPlayback, AConvertedChordLeavesInOnePass) {
    startWith(chordsAndOffBeats(4));
    for (int beat = 0; beat < 3; ++beat) {
        strikeAt(1000 + beat * kStrikeIntervalMs, 1000.5 + beat * kStrikeIntervalMs);
    }
    for (int k = 0; k < kChordKeys; ++k) {
        const std::vector<double> times = noteOnTimes(kFirstChordKey + k);
        ASSERT_EQ(times.size(), 3u) << "key " << kFirstChordKey + k;
        EXPECT_EQ(times[2], noteOnTimes(kFirstChordKey)[2]) << "key " << kFirstChordKey + k;
    }
}

// The tempo of 495 ms over a beat of 50 ticks is 9.9 ms a tick; cut to 9 ms, the off-beat
// eighth would come 22.5 ms early.
TEST_F(ExactPlayback, StrikesApartPutTheOffBeatEighthHalfWayThroughTheBeat) {
    startWith(chordsAndOffBeats(8));
    for (int beat = 0; beat < 6; ++beat) {
        strikeAt(1000 + beat * kStrikeIntervalMs, 1000.5 + beat * kStrikeIntervalMs);
    }
    sleepUntil(1000.5 + 6 * kStrikeIntervalMs);
    const std::vector<double> chords = noteOnTimes(kFirstChordKey);
    const std::vector<double> offBeats = noteOnTimes(kOffBeatKey);
    ASSERT_EQ(chords.size(), 6u);
    ASSERT_GE(offBeats.size(), 6u);
    // From the third beat on the tempo is the strikes'.
    for (std::size_t beat = 2; beat < 6; ++beat) {
        EXPECT_NEAR(offBeats[beat] - chords[beat], kStrikeIntervalMs / 2.0, 3.0) << beat;
    }
}

// The same score conducted by the same strikes under both timings, each by a player of its own:
// the messages and their order are the same, only their times differ. Each strike is seen a
// little later than the written end of its beat, as a strike that lands on time is.
class SameMessages : public ScoreFixture, public ::testing::WithParamInterface<std::string> {
  protected:
    SameMessages() { exactPlayer.useExactTiming(passTime); }

    Bytes conduct(ScorePlayer& conducted) {
        const std::string& name = GetParam();
        const bool isMidi = name.size() > 4 && name.substr(name.size() - 4) == ".mid";
        writeScore("score0.p", isMidi ? convertedFile(sampleScore(name))
                                      : testsupport::readFileBytes(sampleScore(name)));
        readings = BatonReadings();
        readings.z1 = 80;
        readings.y1 = 64;
        passTime = 0.0;
        currentTime = 0;
        testing::internal::CaptureStdout();
        conducted.nextScore();
        takeSynthBytes();
        for (int strikes = 0; conducted.getState().playing && strikes < 400; ++strikes) {
            const int strikeTime = 1000 + strikes * kStrikeIntervalMs;
            const double seenAt = strikeTime + 0.5 + 0.01 * strikes;
            for (; passTime + 0.25 < seenAt; passAt(conducted, passTime + 0.25)) {
            }
            readings.trigger1Pending = 1;
            readings.trigger1Time = strikeTime;
            passAt(conducted, seenAt);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(conducted.getState().playing);
        return takeSynthBytes();
    }
    void passAt(ScorePlayer& conducted, double time) {
        passTime = time;
        currentTime = static_cast<int>(std::floor(time));
        conducted.playbackStep();
    }

    double passTime = 0.0;
    ScorePlayer exactPlayer{synthOut, batonOut, readings, currentTime};
};

TEST_P(SameMessages, ExactTimingPlaysWhatTheWholeMillisecondTimingPlays) {
    const Bytes byWholeMilliseconds = conduct(player);
    const Bytes exact = conduct(exactPlayer);
    EXPECT_GT(byWholeMilliseconds.size(), 100u);
    EXPECT_EQ(exact, byWholeMilliseconds);
}

INSTANTIATE_TEST_SUITE_P(Scores, SameMessages,
                         ::testing::Values("score0.p", "score1.p", "score2.p", "score3.p",
                                           "score4.p", "chorale.mid"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// A meter as the file writes it: its time signature and how many bars of it come.
struct Meter {
    int numerator;
    int denominator;
    double bars;
};

struct SteadyCase {
    const char* name;
    std::vector<Meter> meters;
    // Where a musician beats the piece, in milliseconds of the file, at 120 bpm.
    std::vector<int> beatsMs;
};

std::ostream& operator<<(std::ostream& os, const SteadyCase& c) {
    return os << c.name;
}

class SteadyStrikes : public ExactPassFixture, public ::testing::WithParamInterface<SteadyCase> {
  protected:
    SteadyStrikes() { player.useExactTiming(passTime); }
};

// Eighth notes without a break through the meters, struck at the beats a musician gives them:
// every eighth sounds 250 ms after the one before, across the pickup and the meter changes,
// as they would if the strikes and the notes had the same idea of where the beats are.
TEST_P(SteadyStrikes, PlayEvenEighthsAcrossPickupsAndMeterChanges) {
    constexpr int kQuarter = 480;
    constexpr int kEighthKey = 60;
    MidiFile file;
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
    std::uint32_t tick = 0;
    for (const Meter& meter : GetParam().meters) {
        const char power = static_cast<char>(std::log2(meter.denominator));
        file.addMeta(track, tick, MidiFile::kTimeSignature,
                     std::string{static_cast<char>(meter.numerator), power, 24, 8});
        tick += static_cast<std::uint32_t>(meter.bars * meter.numerator * 4 * kQuarter /
                                           meter.denominator);
    }
    const std::size_t notes = file.addTrack();
    for (std::uint32_t on = 0; on < tick; on += kQuarter / 2) {
        file.addChannelMessage(notes, on, 0x90, kEighthKey, 90);
        file.addChannelMessage(notes, on + kQuarter / 2 - 10, 0x80, kEighthKey, 0);
    }
    startWith(converted(file));
    const std::vector<int>& beats = GetParam().beatsMs;
    constexpr int kStart = 1000;
    for (int beat : beats) {
        strikeAt(kStart + beat - beats.front(), kStart + beat - beats.front() + 0.5);
    }
    sleepUntil(kStart + 10000);
    const std::vector<double> eighths = noteOnTimes(kEighthKey);
    ASSERT_EQ(eighths.size(), tick / (kQuarter / 2));
    for (std::size_t k = 1; k < eighths.size(); ++k) {
        EXPECT_NEAR(eighths[k] - eighths[k - 1], 250.0, 1.0) << "eighth " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meters, SteadyStrikes,
    ::testing::Values(
        // A quarter before a bar of 2/2, beaten in halves: its strike comes a quarter early.
        SteadyCase{
            "QuarterPickupIntoTwoTwo", {{1, 4, 1}, {2, 2, 2}}, {-500, 500, 1500, 2500, 3500}},
        // Quarters, then dotted quarters at the same speed of the eighth.
        SteadyCase{"TwoFourIntoSixEight",
                   {{2, 4, 2}, {6, 8, 2}},
                   {0, 500, 1000, 1500, 2000, 2750, 3500, 4250, 5000}},
        // The end of a section in 2/2 written as a bar of 3/4, the upbeat of its repeat as a
        // bar of 1/4: one bar of 2/2, beaten in halves.
        SteadyCase{"FirstEndingOfThreeFourInTwoTwo",
                   {{2, 2, 2}, {3, 4, 1}, {1, 4, 1}, {2, 2, 1}},
                   {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}},
        // An eighth before a 3/8 in one (its bars last 750 ms): the pickup's beat starts two
        // eighths of silence before it.
        SteadyCase{"EighthPickupIntoThreeEightInOne",
                   {{1, 8, 1}, {3, 8, 3}},
                   {-500, 250, 1000, 1750, 2500}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
