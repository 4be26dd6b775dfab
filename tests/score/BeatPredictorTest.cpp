#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "conductor/score/BeatPredictor.h"

namespace {

constexpr double kTicks = 24;

// A performer who strikes every `beatMs`, wavering by `spreadMs`, from the predictor's start.
void strikeSteadily(BeatPredictor& predictor, double& time, double beatMs, int beats,
                    std::mt19937& random, double spreadMs = 0) {
    std::normal_distribution<double> waver(0.0, spreadMs > 0 ? spreadMs : 1e-9);
    for (int i = 0; i < beats; ++i) {
        time += beatMs;
        predictor.strike(time + waver(random), kTicks);
    }
}

TEST(BeatPredictorTest, SteadyStrikesConvergeToTheirTempoFromAWrongStart) {
    for (double beatMs : {400.0, 500.0, 750.0}) {
        BeatPredictor predictor;
        // The written tempo 20 % off the performer's.
        predictor.start(0.0, 1.2 * beatMs / kTicks);
        double time = 0;
        std::mt19937 random(1);
        strikeSteadily(predictor, time, beatMs, 8, random);
        EXPECT_NEAR(predictor.msPerTick() * kTicks, beatMs, 0.02 * beatMs) << beatMs;
        EXPECT_NEAR(predictor.nextBeat(kTicks), time + beatMs, 0.02 * beatMs) << beatMs;
    }
}

TEST(BeatPredictorTest, WaveringStrikesPredictTheBeatCloserThanTheyStrikeIt) {
    BeatPredictor predictor;
    predictor.start(0.0, 500.0 / kTicks);
    double time = 0;
    std::mt19937 random(7);
    strikeSteadily(predictor, time, 500.0, 16, random, 30.0);
    double predictionSquares = 0;
    const int beats = 200;
    std::normal_distribution<double> waver(0.0, 30.0);
    for (int i = 0; i < beats; ++i) {
        time += 500.0;
        predictionSquares += std::pow(predictor.nextBeat(kTicks) - time, 2);
        predictor.strike(time + waver(random), kTicks);
    }
    // The strikes themselves are 30 ms off their beat.
    EXPECT_LT(std::sqrt(predictionSquares / beats), 20.0);
    EXPECT_NEAR(predictor.msPerTick() * kTicks, 500.0, 10.0);
}

TEST(BeatPredictorTest, OneLateStrikeMovesTheNextBeatByLessThanItsLateness) {
    BeatPredictor predictor;
    predictor.start(0.0, 500.0 / kTicks);
    double time = 0;
    std::mt19937 random(1);
    strikeSteadily(predictor, time, 500.0, 16, random);
    predictor.strike(time + 500.0 + 60.0, kTicks);
    const double moved = predictor.nextBeat(kTicks) - (time + 1000.0);
    EXPECT_GT(moved, 0.0);
    EXPECT_LT(moved, 60.0);
}

TEST(BeatPredictorTest, AStepInTempoIsFollowedWithinAFewBeats) {
    for (double factor : {1.1, 0.9}) {
        BeatPredictor predictor;
        predictor.start(0.0, 500.0 / kTicks);
        double time = 0;
        std::mt19937 random(1);
        strikeSteadily(predictor, time, 500.0, 32, random);
        int beats = 0;
        while (std::fabs(predictor.msPerTick() * kTicks / (500.0 * factor) - 1) > 0.02 ||
               std::fabs(predictor.nextBeat(kTicks) - (time + 500.0 * factor)) > 10.0) {
            // The run that shows the change, and no more.
            ASSERT_LE(++beats, BeatPredictor::kChangeRun) << factor;
            time += 500.0 * factor;
            predictor.strike(time, kTicks);
        }
    }
}

TEST(BeatPredictorTest, AHoldTakesTheStrikeAsTheBeatAndKeepsTheTempo) {
    BeatPredictor predictor;
    predictor.start(0.0, 500.0 / kTicks);
    double time = 0;
    std::mt19937 random(1);
    strikeSteadily(predictor, time, 500.0, 8, random);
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
TEST(BeatPredictorTest, TheStrikeAfterAHoldWeighsAsMuchAsTheHoldsOwn) {
    BeatPredictor predictor;
    predictor.start(0.0, 500.0 / kTicks);
    double time = 0;
    std::mt19937 random(1);
    strikeSteadily(predictor, time, 500.0, 16, random);
    predictor.hold(time + 3000.0);
    predictor.strike(time + 3500.0 + 40.0, kTicks);
    const double moved = predictor.nextBeat(kTicks) - (time + 4000.0);
    EXPECT_GT(moved, 0.4 * 40.0);
    EXPECT_LT(moved, 40.0 + 40.0);
}

}  // namespace
