#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "conductor/follow/BeatPredictor.h"

namespace {

constexpr double kTicks = 24;
constexpr double kBeatMs = 500.0;

// A predictor started at time 0 at 500 ms a beat, and a performer striking it.
class BeatPredictorTest : public ::testing::Test {
  protected:
    BeatPredictorTest() { startAt(kBeatMs); }

    void startAt(double beatMs) {
        predictor.start(0.0, beatMs / kTicks);
        time = 0.0;
    }
    // Strikes every `beatMs`, wavering by `spreadMs`.
    void strikeSteadily(double beatMs, int beats, double spreadMs = 0) {
        std::normal_distribution<double> waver(0.0, spreadMs > 0 ? spreadMs : 1e-9);
        for (int i = 0; i < beats; ++i) {
            time += beatMs;
            predictor.strike(time + waver(random), kTicks);
        }
    }

    BeatPredictor predictor;
    double time = 0.0;
    std::mt19937 random{1};
};

TEST_F(BeatPredictorTest, SteadyStrikesConvergeToTheirTempoFromAWrongStart) {
    for (double beatMs : {400.0, 500.0, 750.0}) {
        // The written tempo 20 % off the performer's.
        startAt(1.2 * beatMs);
        strikeSteadily(beatMs, 8);
        EXPECT_NEAR(predictor.msPerTick() * kTicks, beatMs, 0.02 * beatMs) << beatMs;
        EXPECT_NEAR(predictor.nextBeat(kTicks), time + beatMs, 0.02 * beatMs) << beatMs;
    }
}

TEST_F(BeatPredictorTest, WaveringStrikesPredictTheBeatCloserThanTheyStrikeIt) {
    random.seed(7);
    strikeSteadily(kBeatMs, 16, 30.0);
    double predictionSquares = 0;
    const int beats = 200;
    std::normal_distribution<double> waver(0.0, 30.0);
    for (int i = 0; i < beats; ++i) {
        time += kBeatMs;
        predictionSquares += std::pow(predictor.nextBeat(kTicks) - time, 2);
        predictor.strike(time + waver(random), kTicks);
    }
    // The strikes themselves are 30 ms off their beat.
    EXPECT_LT(std::sqrt(predictionSquares / beats), 20.0);
    EXPECT_NEAR(predictor.msPerTick() * kTicks, kBeatMs, 10.0);
}

TEST_F(BeatPredictorTest, OneLateStrikeMovesTheNextBeatByLessThanItsLateness) {
    strikeSteadily(kBeatMs, 16);
    predictor.strike(time + kBeatMs + 60.0, kTicks);
    const double moved = predictor.nextBeat(kTicks) - (time + 2 * kBeatMs);
    EXPECT_GT(moved, 0.0);
    EXPECT_LT(moved, 60.0);
}

TEST_F(BeatPredictorTest, AStepInTempoIsFollowedWithinAFewBeats) {
    for (double factor : {1.1, 0.9}) {
        startAt(kBeatMs);
        strikeSteadily(kBeatMs, 32);
        int beats = 0;
        while (std::fabs(predictor.msPerTick() * kTicks / (kBeatMs * factor) - 1) > 0.02 ||
               std::fabs(predictor.nextBeat(kTicks) - (time + kBeatMs * factor)) > 10.0) {
            // The few strikes that tell a change from a waver of a strike's spread.
            ASSERT_LE(++beats, 6) << factor;
            time += kBeatMs * factor;
            predictor.strike(time, kTicks);
        }
    }
}

// The spread says how unsure the prediction is: wide while the first strikes set the tempo,
// narrow once many agree, wide again when strikes start to tell of another tempo.
TEST_F(BeatPredictorTest, ThePredictionsSpreadNarrowsWithSteadyStrikesAndWidensAtAChange) {
    startAt(600.0);
    const double atStart = predictor.nextBeatSpread(kTicks);
    random.seed(3);
    strikeSteadily(kBeatMs, 24, 30.0);
    const double steady = predictor.nextBeatSpread(kTicks);
    EXPECT_LT(steady, atStart / 4);
    EXPECT_LT(steady, 30.0);
    strikeSteadily(420.0, 2);
    EXPECT_GT(predictor.nextBeatSpread(kTicks), 1.5 * steady);
}

// However wrong every prediction was, the predictor goes on from the strike.
TEST_F(BeatPredictorTest, AStrikeFarFromEveryPredictionLeavesAPrediction) {
    strikeSteadily(kBeatMs, 16);
    predictor.strike(time + 60000.0, kTicks);
    EXPECT_TRUE(std::isfinite(predictor.nextBeat(kTicks)));
    EXPECT_TRUE(std::isfinite(predictor.nextBeatSpread(kTicks)));
    EXPECT_GT(predictor.beatTime(), time + kBeatMs);
}

TEST_F(BeatPredictorTest, AHoldTakesTheStrikeAsTheBeatAndKeepsTheTempo) {
    strikeSteadily(kBeatMs, 8);
    const double tempo = predictor.msPerTick();
    predictor.hold(time + 3000.0);
    EXPECT_EQ(predictor.beatTime(), time + 3000.0);
    EXPECT_EQ(predictor.msPerTick(), tempo);
    // A beat of no ticks holds too.
    predictor.strike(time + 3200.0, 0);
    EXPECT_EQ(predictor.beatTime(), time + 3200.0);
    EXPECT_EQ(predictor.msPerTick(), tempo);
}

// The strike a hold takes is as doubtful as any: the next strike, 40 ms late, moves the beat
// after it by a good share of that, where a phase taken as certain would hardly move.
TEST_F(BeatPredictorTest, TheStrikeAfterAHoldWeighsAsMuchAsTheHoldsOwn) {
    strikeSteadily(kBeatMs, 16);
    predictor.hold(time + 3000.0);
    predictor.strike(time + 3500.0 + 40.0, kTicks);
    const double moved = predictor.nextBeat(kTicks) - (time + 4000.0);
    EXPECT_GT(moved, 0.4 * 40.0);
    EXPECT_LT(moved, 40.0 + 40.0);
}

}  // namespace
