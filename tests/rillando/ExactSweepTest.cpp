/*
 * Drives the sweep generator with simulated time and checks when each note sounds. The rig inserts
 * a struck key into a test port, runs passes at the wake times the generator asks for, and records
 * the notes it sends. No real time passes, so a sweep of many seconds can be checked at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "rillando/SweepGenerator.h"
#include "tests/rillando/SynthFile.h"

namespace {

// The time is that of the pass in which the bytes came out, and velocity 0 marks the end of a
// note.
struct Played {
    double time;
    int key;
    int velocity;
};

// The generator with exact timing, driven as the main loop drives it: a pass when input comes
// and whenever the generator's wake time has come, and none in between.
struct ExactSweepRig {
    ExactSweepRig() {
        ::testing::internal::CaptureStdout();
        sweeps.useExactTiming(passTime);
    }
    // Ends the capture begun in the constructor; gtest allows only one capture of standard output
    // at a time.
    ~ExactSweepRig() { ::testing::internal::GetCapturedStdout(); }

    void pass(double time) {
        // Both clocks are set before anything is polled, so the generator works with the time of
        // this pass. The whole-millisecond clock is rounded down: 1000.3 gives 1000.
        passTime = time;
        now = static_cast<int>(std::floor(time));
        synth.port.poll();
        sweeps.pollInput(synth.port);
        const std::vector<int> bytes = synth.newBytes();
        // The output is taken as three-byte messages, of which the key and velocity are kept.
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
            played.push_back({time, bytes[i + 1], bytes[i + 2]});
        }
    }
    // A key struck on the synthesizer, read in the pass at `time`.
    void strike(int key, int velocity, double time) {
        TimedMessage message{};
        message.status = 0x90;
        message.data1 = static_cast<std::uint8_t>(key);
        message.data2 = static_cast<std::uint8_t>(velocity);
        synth.port.insert(message);
        pass(time);
    }
    void sleepUntil(double time) {
        // The wake time is read again after every pass, because the pass may move or clear it. A
        // wake time already past is served at the current time, so the clock never runs backwards.
        for (auto wake = wakeTime(); wake && *wake < time; wake = wakeTime()) {
            pass(std::max(*wake, passTime));
        }
    }
    std::optional<double> wakeTime() const { return sweeps.getScheduler().wakeTime(); }
    std::vector<Played> noteOns() const {
        std::vector<Played> ons;
        for (const Played& note : played) {
            if (note.velocity != 0) {
                ons.push_back(note);
            }
        }
        return ons;
    }

    SynthFile synth;
    // Declared before sweeps, which is constructed from it.
    int now = 0;
    double passTime = 0.0;
    SweepGenerator sweeps{now};
    std::vector<Played> played;
};

TEST(ExactSweepTest, TheFirstNoteSoundsInThePassThatReadsTheKey) {
    ExactSweepRig rig;
    rig.strike(60, 90, 1000.3);
    ASSERT_EQ(rig.noteOns().size(), 1u);
    EXPECT_EQ(rig.noteOns()[0].key, 60);
    EXPECT_EQ(rig.noteOns()[0].time, 1000.3);
}

// From key 21 at the lowest rate, 76 notes and 75 intervals: none drifts from its due time.
TEST(ExactSweepTest, EveryLaterNoteSoundsAtItsDueTime) {
    ExactSweepRig rig;
    for (int press = 0; press < 14; ++press) {
        // Fourteen presses bring the sweep to the 20 ms interval that the due times below assume.
        rig.sweeps.handleKey('[', rig.synth.port);
    }
    rig.strike(21, 90, 500.7);
    rig.sleepUntil(60000);
    const std::vector<Played> ons = rig.noteOns();
    ASSERT_EQ(ons.size(), 76u);
    for (std::size_t k = 0; k < ons.size(); ++k) {
        EXPECT_EQ(ons[k].key, 21 + static_cast<int>(k));
        // Each due time is counted from the first note, so small delays cannot add up unnoticed:
        // note 75 is due at 500.7 + 1500 = 2000.7, with the same 1 ms allowance as note 1.
        EXPECT_NEAR(ons[k].time, 500.7 + 20.0 * static_cast<double>(k), 1.0) << "note " << k;
    }
}

TEST(ExactSweepTest, NothingWakesTheLoopWhileNothingSounds) {
    ExactSweepRig rig;
    rig.pass(10);
    EXPECT_FALSE(rig.wakeTime().has_value());
    // The sweep ends at key 96, so a strike on 95 gives just two notes and soon leaves the
    // generator idle.
    rig.strike(95, 90, 100);
    ASSERT_TRUE(rig.wakeTime().has_value());
    EXPECT_GT(*rig.wakeTime(), 100);
    rig.sleepUntil(10000);
    EXPECT_EQ(rig.noteOns().size(), 2u);
    EXPECT_EQ(rig.played.back().velocity, 0) << "the last note was not ended";
    // Once the last note has ended there must be no wake time left, or the main loop would keep
    // waking for nothing.
    EXPECT_FALSE(rig.wakeTime().has_value());
}

}  // namespace
