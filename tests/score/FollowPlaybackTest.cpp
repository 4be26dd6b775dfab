#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "conductor/follow/RehearsalMemory.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ExactPassFixture.h"
#include "tests/support/TakeFile.h"
#include "toolkit/Recording.h"

namespace {

constexpr int kTicks = 24;
constexpr int kBeats = 24;
constexpr int kBeatMs = 500;
// Each beat k sounds key 40 + k on the beat and 70 + k on its off-beat.
constexpr int kOnBeat = 40;
constexpr int kOffBeat = 70;

Bytes note(int key, int delta) {
    return scoreEvent(SingleNoteOn, delta, {1, static_cast<std::uint8_t>(key), 50});
}

// Beats of 24 ticks at a written 20 ms a tick, a hold point before beat `holdBefore` (if any).
Bytes beats(std::optional<int> holdBefore = std::nullopt) {
    std::vector<Bytes> events{scoreEvent(TempoSet, 0, {80, 0})};
    for (int k = 0; k < kBeats; ++k) {
        if (holdBefore == k) {
            events.push_back(scoreEvent(Hold, 0));
        }
        events.push_back(scoreEvent(Beat, k == 0 ? 0 : kTicks / 2));
        events.push_back(note(kOnBeat + k, 0));
        events.push_back(note(kOffBeat + k, kTicks / 2));
    }
    events.push_back(scoreEvent(Beat, kTicks / 2));
    return joined(events);
}

// The player in follow mode, each strike seen in the pass of its own time.
class FollowPlayback : public ExactPassFixture {
  protected:
    FollowPlayback() { player.useFollowMode(passTime, 0.25); }

    void strikeAt(double time) { ExactPassFixture::strikeAt(static_cast<int>(time), time); }
    // Strikes on beats 0 to count - 1, every kBeatMs from 1000.
    void strikeSteadily(int count) {
        for (int k = 0; k < count; ++k) {
            strikeAt(beatTime(k));
        }
    }
    static double beatTime(int k) { return 1000.0 + k * kBeatMs; }
    // A take of the score whose beats k fell at `times`.
    void rehearse(const std::vector<double>& times) {
        Recording take;
        ASSERT_TRUE(take.read(testsupport::takeFile("score0.p", times)));
        RehearsalMemory memory;
        ASSERT_TRUE(memory.learn(take, "take.mid", {"score0.p"})) << memory.getMessage();
        player.followRehearsal(memory);
    }
    // A rehearsal at the strikes' own steady beat.
    void rehearseSteadily() {
        std::vector<double> times;
        for (int k = 0; k <= kBeats; ++k) {
            times.push_back(beatTime(k));
        }
        rehearse(times);
    }
    std::optional<double> timeOf(int key) const {
        const std::vector<double> times = noteOnTimes(key);
        return times.empty() ? std::nullopt : std::optional<double>(times.front());
    }
    // Every note up to the last one sounded came once, in the score's order.
    void expectEveryNoteOnceInOrder() const {
        std::vector<int> expected;
        for (int k = 0; k < kBeats; ++k) {
            expected.push_back(kOnBeat + k);
            expected.push_back(kOffBeat + k);
        }
        const std::vector<int> sounded = soundedKeys();
        expected.resize(std::min(expected.size(), sounded.size()));
        EXPECT_EQ(sounded, expected);
    }
};

TEST_F(FollowPlayback, SteadyStrikesConvergeToTheirTempo) {
    startWith(beats());
    strikeSteadily(12);
    EXPECT_NEAR(player.getState().tempo * kTicks, kBeatMs, 0.02 * kBeatMs);
    ASSERT_TRUE(timeOf(kOffBeat + 10));
    EXPECT_NEAR(*timeOf(kOffBeat + 10), beatTime(10) + kBeatMs / 2, 10.0);
    expectEveryNoteOnceInOrder();
}

class StrikesFarFromTheWrittenTempo : public FollowPlayback,
                                      public ::testing::WithParamInterface<double> {};

// Far from the written 480 ms a beat, slower and faster.
TEST_P(StrikesFarFromTheWrittenTempo, SetTheTempo) {
    const double beatMs = GetParam();
    startWith(beats());
    for (int k = 0; k < 10; ++k) {
        strikeAt(1000.0 + k * beatMs);
    }
    // The tempo the last beat was played at.
    sleepUntil(1000.0 + 9.5 * beatMs);
    EXPECT_NEAR(player.getState().tempo * kTicks, beatMs, 0.05 * beatMs);
    expectEveryNoteOnceInOrder();
}

INSTANTIATE_TEST_SUITE_P(BeatLengths, StrikesFarFromTheWrittenTempo,
                         ::testing::Values(800.0, 300.0));

struct StrikeCase {
    const char* name;
    // From where beat 8 was predicted.
    double offsetMs;
};

class AStrike : public FollowPlayback, public ::testing::WithParamInterface<StrikeCase> {};

// Early (before the beat before has sounded its off-beat, which then sounds with it), a hair
// after the predicted beat, and late.
TEST_P(AStrike, SoundsItsBeatAtOnce) {
    startWith(beats());
    strikeSteadily(8);
    const double strike = beatTime(8) + GetParam().offsetMs;
    strikeAt(strike);
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    EXPECT_EQ(*timeOf(kOnBeat + 8), strike);
    ASSERT_TRUE(timeOf(kOffBeat + 7));
    EXPECT_LE(*timeOf(kOffBeat + 7), strike);
    expectEveryNoteOnceInOrder();
}

INSTANTIATE_TEST_SUITE_P(Cases, AStrike,
                         ::testing::Values(StrikeCase{"Early", -300.0},
                                           StrikeCase{"JustAfterThePrediction", 3.0},
                                           StrikeCase{"Late", 400.0}),
                         [](const ::testing::TestParamInfo<StrikeCase>& info) {
                             return std::string(info.param.name);
                         });

// Nothing foretells a long beat without a rehearsal: a late strike and a missing one look the
// same, and the beat waits as the waiting mode does.
TEST_F(FollowPlayback, WithoutARehearsalABeatWaitsForItsStrike) {
    startWith(beats());
    strikeSteadily(8);
    sleepUntil(beatTime(8) + 5000);
    EXPECT_FALSE(timeOf(kOnBeat + 8));
    EXPECT_FALSE(player.wakeTime());
    strikeAt(beatTime(8) + 5000);
    EXPECT_EQ(*timeOf(kOnBeat + 8), beatTime(8) + 5000);
}

TEST_F(FollowPlayback, AMissedStrikeDoesNotShiftTheMusic) {
    rehearseSteadily();
    startWith(beats());
    strikeSteadily(8);
    // Beat 8's strike never comes: the beat sounds by itself, late by less than a third of a
    // beat; the next strike is beat 9's.
    strikeAt(beatTime(9));
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    EXPECT_GT(*timeOf(kOnBeat + 8), beatTime(8));
    EXPECT_LT(*timeOf(kOnBeat + 8), beatTime(8) + kBeatMs / 3.0);
    ASSERT_TRUE(timeOf(kOnBeat + 9));
    EXPECT_EQ(*timeOf(kOnBeat + 9), beatTime(9));
    strikeAt(beatTime(10));
    EXPECT_EQ(*timeOf(kOnBeat + 10), beatTime(10));
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, TheLateStrikeOfABeatThatSoundedWithoutItSoundsNothingMore) {
    rehearseSteadily();
    startWith(beats());
    strikeSteadily(8);
    sleepUntil(beatTime(8) + kBeatMs / 3.0);
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    const double sounded = *timeOf(kOnBeat + 8);
    strikeAt(sounded + 20);
    EXPECT_FALSE(timeOf(kOnBeat + 9));
    // Not swallowed either: the strike after it sounds beat 9 at once.
    strikeAt(beatTime(9) + 50);
    ASSERT_TRUE(timeOf(kOnBeat + 9));
    EXPECT_EQ(*timeOf(kOnBeat + 9), beatTime(9) + 50);
    expectEveryNoteOnceInOrder();
}

// Another performer's rehearsal: this one lingers where it did not, twice, so that each time
// the beat sounds before its late strike. After that the beats wait for their strikes: a strike
// later still is the late strike of its own beat, not the next beat's, and the music keeps to
// the strikes instead of running a beat ahead of them.
TEST_F(FollowPlayback, ARehearsalThatMisleadsNoLongerSoundsBeatsWithoutTheirStrikes) {
    rehearseSteadily();
    startWith(beats());
    strikeSteadily(8);
    double late = 0;
    std::vector<double> strikes;
    for (int k = 8; k < 12; ++k) {
        late += k % 2 == 0 ? 200 : 0;
        strikes.push_back(beatTime(k) + late);
        strikeAt(strikes.back());
    }
    ASSERT_TRUE(timeOf(kOnBeat + 10));
    ASSERT_LT(*timeOf(kOnBeat + 10), strikes[2]) << "the long beat was to sound before its strike";
    const double lingering = beatTime(12) + late + 450;
    sleepUntil(lingering - 1);
    EXPECT_FALSE(timeOf(kOnBeat + 12));
    strikeAt(lingering);
    ASSERT_TRUE(timeOf(kOnBeat + 12));
    EXPECT_EQ(*timeOf(kOnBeat + 12), lingering);
    EXPECT_FALSE(timeOf(kOnBeat + 13));
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, ARehearsalChangesThePredictedBeatLengths) {
    // Beat 9 twice as long as the others when it was rehearsed.
    std::vector<double> times;
    for (int k = 0; k <= kBeats; ++k) {
        times.push_back(beatTime(k) + (k > 9 ? kBeatMs : 0.0));
    }
    rehearse(times);
    startWith(beats());
    strikeSteadily(10);
    // Its off-beat, written half way, falls half way through the rehearsed length.
    sleepUntil(beatTime(9) + 2 * kBeatMs - 1);
    ASSERT_TRUE(timeOf(kOffBeat + 9));
    EXPECT_NEAR(*timeOf(kOffBeat + 9), beatTime(9) + kBeatMs, 0.1 * kBeatMs);
}

TEST_F(FollowPlayback, AtAHoldPointItWaitsHoweverLongAndTheStrikeSoundsIt) {
    rehearseSteadily();
    startWith(beats(9));
    strikeSteadily(9);
    sleepUntil(beatTime(9) + 20000);
    EXPECT_FALSE(timeOf(kOnBeat + 9));
    strikeAt(beatTime(9) + 20000);
    ASSERT_TRUE(timeOf(kOnBeat + 9));
    EXPECT_EQ(*timeOf(kOnBeat + 9), beatTime(9) + 20000);
    // The tempo held on across the wait, and the strike after it sounds its beat at once.
    EXPECT_NEAR(player.getState().tempo * kTicks, kBeatMs, 0.02 * kBeatMs);
    strikeAt(beatTime(9) + 20000 + kBeatMs + 30);
    EXPECT_EQ(*timeOf(kOnBeat + 10), beatTime(9) + 20000 + kBeatMs + 30);
    expectEveryNoteOnceInOrder();
}

class WaveringStrikes : public FollowPlayback, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WaveringStrikes, NeverSkipOrRepeatANote) {
    rehearseSteadily();
    startWith(beats());
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<double> waver(-200.0, 200.0);
    for (int k = 0; k < kBeats; ++k) {
        strikeAt(beatTime(k) + waver(random));
    }
    sleepUntil(beatTime(kBeats) + 2000);
    EXPECT_EQ(soundedKeys().size(), 2u * kBeats);
    expectEveryNoteOnceInOrder();
}

INSTANTIATE_TEST_SUITE_P(Seeds, WaveringStrikes, ::testing::Range(1u, 11u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

}  // namespace
