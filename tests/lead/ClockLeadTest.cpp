// conductor --clock on a FIFO: MIDI Beat Clock that follows the strikes and never runs ahead.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/MidiTap.h"
#include "tests/lead/LeadStage.h"
#include "tests/support/TestSupport.h"

namespace lead {
namespace {

constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kSongPosition = 0xF2;
constexpr int kClocksPerBeat = 24;

using Arrival = MidiTap::Arrival;

class ClockLead : public LeadStage {
  protected:
    void SetUp() override {
        testsupport::makeFifo(work("clock"));
        tap = std::make_unique<MidiTap>(work("clock"));
        moreOutputs = ";Clock=" + work("clock");
    }

    void startClock(int beatsPerBar = 4, int bars = 8) {
        writeBars(beatsPerBar, bars);
        startReady({"--clock", "Clock"});
    }

    // Every message but the clocks, in order.
    std::vector<Arrival> systemMessages() const {
        std::vector<Arrival> messages = tap->arrivals();
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [](const Arrival& a) { return a.status == kClock; }),
                       messages.end());
        return messages;
    }

    std::vector<BenchClock::time_point> clockTimes() const {
        std::vector<BenchClock::time_point> times;
        for (const Arrival& a : tap->arrivals()) {
            if (a.status == kClock) {
                times.push_back(a.time);
            }
        }
        return times;
    }

    long clocksBefore(BenchClock::time_point time) const {
        const auto times = clockTimes();
        return std::lower_bound(times.begin(), times.end(), time) - times.begin();
    }

    // Strikes at the intervals, in the bench's clock; the first at once.
    std::vector<BenchClock::time_point> strikeAt(const std::vector<int>& intervalsMs) {
        std::vector<BenchClock::time_point> times;
        for (int interval : intervalsMs) {
            if (!times.empty()) {
                std::this_thread::sleep_until(times.back() + std::chrono::milliseconds(interval));
            }
            times.push_back(BenchClock::now());
            strike();
        }
        return times;
    }

    std::unique_ptr<MidiTap> tap;
};

std::string describe(const std::vector<Arrival>& messages) {
    std::string text;
    for (const Arrival& a : messages) {
        text +=
            std::to_string(a.status) +
            (a.status == kSongPosition ? "(" + std::to_string(a.data1 | a.data2 << 7) + ")" : "") +
            " ";
    }
    return text;
}

TEST_F(ClockLead, SteadyStrikesGiveTwentyFourEvenClocksABeatAtTheTempoLed) {
    startClock();
    const auto strikes = strikeAt(std::vector<int>(8, 500));
    tap->waitForQuiet(200, 3000);
    const auto times = clockTimes();
    // From the third strike on, the tempo is the one led.
    // Counted between the moments the test struck: a strike that reaches conductor late moves
    // one clock into the next beat, never more, and the beats together keep the count.
    for (std::size_t k = 2; k + 1 < strikes.size(); ++k) {
        EXPECT_NEAR(clocksBefore(strikes[k + 1]) - clocksBefore(strikes[k]), kClocksPerBeat, 1)
            << "beat " << k;
    }
    EXPECT_NEAR(clocksBefore(strikes[7]) - clocksBefore(strikes[2]), 5 * kClocksPerBeat, 1);
    std::vector<double> intervals;
    for (long n = clocksBefore(strikes[2]) + 1; n < clocksBefore(strikes[7]); ++n) {
        intervals.push_back(millisecondsBetween(times[n - 1], times[n]));
    }
    ASSERT_FALSE(intervals.empty());
    double mean = 0;
    for (double i : intervals) {
        mean += i / intervals.size();
    }
    double variance = 0;
    for (double i : intervals) {
        variance += (i - mean) * (i - mean) / intervals.size();
    }
    // The bench measures the tempo to 1 % and the spread; here only a fault shows, such as a
    // wrong count a beat or clocks sent in bursts, with room for strikes that a busy machine
    // hands to conductor some milliseconds late.
    EXPECT_NEAR(mean, 500.0 / kClocksPerBeat, 500.0 / kClocksPerBeat * 0.05);
    EXPECT_LT(std::sqrt(variance), 5.0);
}

TEST_F(ClockLead, EarlyAndLateStrikesNeitherRunAheadNorFallBehind) {
    startClock();
    const std::vector<int> intervals{500, 500, 500, 300, 700, 500, 350, 650, 500};
    const auto strikes = strikeAt(intervals);
    tap->waitForQuiet(200, 3000);
    for (std::size_t k = 0; k < strikes.size(); ++k) {
        // Before a strike releases beat k, the clocks of the beats before it at most.
        EXPECT_LE(clocksBefore(strikes[k]), long(k) * kClocksPerBeat) << "strike " << k;
    }
    for (std::size_t k = 2; k < strikes.size(); ++k) {
        // One beat after the strike, at the tempo it leads, the clocks of its beat are out; a
        // strike that comes before that has its owed clocks spread over its own beat, and is
        // checked one beat after it.
        const auto oneBeatOn = strikes[k] + std::chrono::milliseconds(intervals[k]);
        if (k + 1 < strikes.size() && strikes[k + 1] < oneBeatOn) {
            continue;
        }
        EXPECT_NEAR(clocksBefore(oneBeatOn), (k + 1) * kClocksPerBeat, 2.0) << "strike " << k;
    }
    // Waiting for the late strike, once the beat before it is out, the clock waits too.
    const auto waitFrom = strikes[3] + std::chrono::milliseconds(intervals[3] + 40);
    EXPECT_EQ(clocksBefore(strikes[4]) - clocksBefore(waitFrom), 0);
    // Never a burst of clocks, early strike or not. Two may come close where a busy machine
    // held one back, but the owed clocks of an early strike sent at once would be several.
    const auto times = clockTimes();
    for (std::size_t n = 2; n < times.size(); ++n) {
        EXPECT_GT(millisecondsBetween(times[n - 2], times[n]), 3.0) << "clock " << n;
    }
}

TEST_F(ClockLead, SongPositionStartStopAndContinueFollowTheScore) {
    startClock();
    strikeAt({500, 500, 500, 500, 500});
    // Typed once the last strike has been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program->type("b");
    ASSERT_TRUE(tap->waitFor([](const Arrival& a) { return a.status == kStop; }, 0, 5000));
    program->type("z");
    ASSERT_TRUE(tap->waitFor([](const Arrival& a) { return a.status == kContinue; }, 0, 5000));
    program->type("b");
    program->type("m");
    ASSERT_TRUE(program->waitForText("startmeasure =")) << program->screen();
    program->type("x3\n");
    program->type("z");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tap->waitForQuiet(200, 3000);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    tap->waitForQuiet(200, 3000);
    // A fresh score: its top, then Start. Stop on b. z passes over the beat it waited at and
    // goes on at the next, beat 6, sixteenth 24: Continue. Stop on b; z after m 3 passes over
    // beat 6 and skips three measures from there, to beat 16, sixteenth 64. Stop on Q.
    const std::string expected = "242(0) 250 252 242(24) 251 252 242(64) 251 252 ";
    EXPECT_EQ(describe(systemMessages()), expected);
}

// However the program ends, the clock's last word is a Stop.
struct Ending : e2e::NamedCase {
    void (*end)(e2e::PtyProgram& program);
};

class ClockEnding : public ClockLead, public ::testing::WithParamInterface<Ending> {};

TEST_P(ClockEnding, SendsAStopLast) {
    startClock();
    strikeAt({500, 500, 500});
    tap->waitForQuiet(100, 2000);
    GetParam().end(*program);
    EXPECT_GE(program->waitForExit(), 0);
    tap->waitForQuiet(200, 3000);
    const std::vector<Arrival> messages = tap->arrivals();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().status, kStop) << describe(systemMessages());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClockEnding,
    ::testing::Values(Ending{{"QuitKey"}, [](e2e::PtyProgram& p) { p.type("Q"); }},
                      Ending{{"Sigterm"}, [](e2e::PtyProgram& p) { p.sendSignal(SIGTERM); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockLead, TheEndOfAScoreStopsAndTheNextStartsFromItsTop) {
    startClock(4, 1);
    strikeAt({500, 500, 500, 500});
    ASSERT_TRUE(program->waitForText("END OF SCORE")) << program->screen();
    ASSERT_TRUE(program->waitForText("SCORE1")) << program->screen();
    tap->waitForQuiet(200, 3000);
    EXPECT_EQ(describe(systemMessages()), "242(0) 250 252 242(0) 250 ");
}

// A score opened with s during playback goes on from the beat playback waits at, counted as
// its first: the clock stops, goes back to the top and starts again, and its clocks follow the
// new count.
TEST_F(ClockLead, AScoreOpenedWithSDuringPlaybackStartsTheClockAgainFromTheTop) {
    startClock();
    strikeAt({500, 500, 500});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program->type("s");
    ASSERT_TRUE(program->waitForText("type name of score file \n")) << program->screen();
    program->type("score0\n");
    ASSERT_TRUE(program->waitForText("playing existing .p file \n")) << program->screen();
    const auto strikes = strikeAt({500, 500, 500, 500});
    tap->waitForQuiet(200, 3000);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    tap->waitForQuiet(200, 3000);
    EXPECT_EQ(describe(systemMessages()), "242(0) 250 252 242(0) 250 252 ");
    EXPECT_LE(clocksBefore(strikes[3]) - clocksBefore(strikes[0]), 3 * kClocksPerBeat + 1);
}

}  // namespace
}  // namespace lead
