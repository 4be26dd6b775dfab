#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "conductor/score/ScoreEvent.h"
#include "tests/score/ExactPassFixture.h"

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
    // The beat after the last strike falls where the strikes would put it, or a little after,
    // hesitating for its strike.
    sleepUntil(beatTime(12) + kBeatMs / 4);
    ASSERT_TRUE(timeOf(kOnBeat + 12));
    EXPECT_GT(*timeOf(kOnBeat + 12), beatTime(12) - 10.0);
    EXPECT_LT(*timeOf(kOnBeat + 12), beatTime(12) + kBeatMs / 10);
    expectEveryNoteOnceInOrder();
}

class StrikesFarFromTheWrittenTempo : public FollowPlayback,
                                      public ::testing::WithParamInterface<double> {};

// Far from the written 480 ms a beat: slower strikes come after each beat's wait, faster ones
// before their beats.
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

TEST_F(FollowPlayback, ALateStrikeWithinTheWaitDoesNotStopTheNotes) {
    startWith(beats());
    strikeSteadily(8);
    strikeAt(beatTime(8) + 80);
    // The beat did not wait for its strike.
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    EXPECT_LT(*timeOf(kOnBeat + 8), beatTime(8) + 80);
    sleepUntil(beatTime(9) - 1);
    // The off-beat came on, a little later than written for the late strike.
    ASSERT_TRUE(timeOf(kOffBeat + 8));
    EXPECT_GT(*timeOf(kOffBeat + 8), beatTime(8) + kBeatMs / 2);
    EXPECT_LT(*timeOf(kOffBeat + 8), beatTime(8) + kBeatMs / 2 + 80);
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, AStrikeJustAfterThePredictedBeatSoundsTheBeatAtOnce) {
    startWith(beats());
    strikeSteadily(8);
    strikeAt(beatTime(8) + 3);
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    EXPECT_EQ(*timeOf(kOnBeat + 8), beatTime(8) + 3);
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, AStrikeThatNeverComesStopsTheMusicAtTheWait) {
    startWith(beats());
    strikeSteadily(8);
    sleepUntil(beatTime(8) + 5000);
    // The beat was predicted; its off-beat lies past a quarter of a beat, and waits.
    ASSERT_TRUE(timeOf(kOnBeat + 8));
    EXPECT_FALSE(timeOf(kOffBeat + 8));
    EXPECT_FALSE(player.wakeTime());
    strikeAt(beatTime(8) + 5000);
    sleepUntil(beatTime(8) + 5000 + kBeatMs);
    ASSERT_TRUE(timeOf(kOffBeat + 8));
    EXPECT_GT(*timeOf(kOffBeat + 8), beatTime(8) + 5000);
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, AnEarlyStrikePlaysTheRestOfTheBeatFasterAndNoneTwice) {
    startWith(beats());
    strikeSteadily(9);
    // Beat 9 struck 300 ms early, before beat 8's off-beat has sounded.
    strikeAt(beatTime(8) + 200);
    sleepUntil(beatTime(9) + 100);
    ASSERT_TRUE(timeOf(kOffBeat + 8));
    ASSERT_TRUE(timeOf(kOnBeat + 9));
    EXPECT_GT(*timeOf(kOffBeat + 8), beatTime(8) + 200);
    EXPECT_LT(*timeOf(kOnBeat + 9), beatTime(9) - 1);
    EXPECT_LT(*timeOf(kOffBeat + 8), *timeOf(kOnBeat + 9));
    expectEveryNoteOnceInOrder();
}

TEST_F(FollowPlayback, AtAHoldPointItWaitsHoweverLong) {
    startWith(beats(9));
    strikeSteadily(9);
    sleepUntil(beatTime(9) + 20000);
    EXPECT_FALSE(timeOf(kOnBeat + 9));
    strikeAt(beatTime(9) + 20000);
    ASSERT_TRUE(timeOf(kOnBeat + 9));
    EXPECT_EQ(*timeOf(kOnBeat + 9), beatTime(9) + 20000);
    // The tempo held on across the wait.
    EXPECT_NEAR(player.getState().tempo * kTicks, kBeatMs, 0.02 * kBeatMs);
    expectEveryNoteOnceInOrder();
}

class WaveringStrikes : public FollowPlayback, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WaveringStrikes, NeverSkipOrRepeatANote) {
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
