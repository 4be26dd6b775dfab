/*
 * Checks a clock that measures milliseconds and counts how many whole periods have passed. Real
 * sleeps drive the tests, and a sleep may last longer than asked. Expected counts are therefore
 * bounded by time readings taken just before and after the call, not fixed in advance. Periods
 * that are too small end the program and are tested in a child process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "toolkit/PeriodClock.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

void sleepFor(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The periods that had passed at some moment between the two readings around a call.
void expectPeriodsBetween(int periods, int timeBefore, int timeAfter, double period) {
    // The casts cut off fractions, as only whole periods count. With a period of 10, readings of
    // 52 and 61 allow 5 or 6.
    EXPECT_GE(periods, static_cast<int>(timeBefore / period));
    EXPECT_LE(periods, static_cast<int>(timeAfter / period));
}

TEST(PeriodClock, ALaterClockCountsFromTheProgramStart) {
    PeriodClock first;
    sleepFor(50);
    PeriodClock later;
    later.setPeriod(10.0);
    const int before = later.getTime();
    const int periods = later.expired();
    const int after = later.getTime();
    // This clock was created after the sleep and never reset, so reaching 50 shows that it does
    // not count from its own construction.
    EXPECT_GE(before, 50);
    EXPECT_GE(periods, 5);
    expectPeriodsBetween(periods, before, after, 10.0);
    EXPECT_GE(later.getTime(), first.getTime());
}

TEST(PeriodClock, ResetMeasuresTheNextPeriodFromNow) {
    PeriodClock programTime;
    PeriodClock clock;
    // A minute is far longer than the test takes, so a slow machine cannot make a period pass
    // after the reset.
    clock.setPeriod(60000.0);
    sleepFor(20);
    clock.reset();
    EXPECT_EQ(clock.expired(), 0);
    // The reset came after a sleep of at least 20 ms, so this clock stays at least that far behind
    // the one that was not reset.
    EXPECT_LE(clock.getTime() + 20, programTime.getTime());
}

struct PeriodCase {
    const char* name;
    double period;
    int sleepMs;
};

class PeriodClockExpired : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodClockExpired, CountsWholePeriodsSinceReset) {
    PeriodClock clock;
    clock.setPeriod(GetParam().period);
    // Without the reset the time since the program start would count too, and the short sleeps
    // would no longer decide the result.
    clock.reset();
    sleepFor(GetParam().sleepMs);
    const int before = clock.getTime();
    const int periods = clock.expired();
    const int after = clock.getTime();
    expectPeriodsBetween(periods, before, after, GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodClockExpired,
                         ::testing::Values(PeriodCase{"SeveralLongPeriods", 200.0, 450},
                                           PeriodCase{"OneMillisecond", 1.0, 5},
                                           PeriodCase{"FractionalPeriod", 7.5, 40},
                                           PeriodCase{"NoTimePassed", 1000.0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TooSmallCase {
    const char* name;
    double period;
    std::string line;
};

class PeriodClockTooSmall : public ::testing::TestWithParam<TooSmallCase> {};

TEST_P(PeriodClockTooSmall, EndsTheProgram) {
    PeriodClock clock;
    // The whole error text has to match, including how the number is printed: 0.0 appears as 0 and
    // -3.0 as -3. NaN compares false with everything, so a plain "less than 1" test would let it
    // through.
    EXPECT_EXIT(clock.setPeriod(GetParam().period), ::testing::ExitedWithCode(1),
                ::testing::Eq(GetParam().line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodClockTooSmall,
    ::testing::Values(TooSmallCase{"HalfAMillisecond", 0.5, "Error: period too small: 0.5"},
                      TooSmallCase{"Zero", 0.0, "Error: period too small: 0"},
                      TooSmallCase{"Negative", -3.0, "Error: period too small: -3"},
                      TooSmallCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(),
                                   "Error: period too small: nan"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodClock, NamesTheCounterReadingAtWhichItReachesATime) {
    PeriodClock clock;
    clock.setPeriod(200.0);
    sleepFor(5);
    clock.reset();
    const std::int64_t before = platform::millisecondCounter();
    const int time = clock.getTime();
    const std::int64_t after = platform::millisecondCounter();
    // The time was read between the two counter readings, so the reading named for it must lie
    // between them.
    EXPECT_GE(clock.counterAt(time), before);
    EXPECT_LE(clock.counterAt(time), after);
    EXPECT_EQ(clock.counterAt(time + 200), clock.counterAt(time) + 200);
    // A display clock is due when its period has passed since its reset.
    while (platform::millisecondCounter() < clock.counterAt(200)) {
        EXPECT_EQ(clock.expired(), 0);
        sleepFor(20);
    }
    // The loop ends at or just after 200 ms, so one period has passed and the second is not due
    // until 400.
    EXPECT_EQ(clock.expired(), 1);
}

TEST(PeriodClock, OneMillisecondIsTheSmallestPeriod) {
    PeriodClock clock;
    // Exactly 1.0 is accepted; the limit excludes only what lies below it.
    clock.setPeriod(1.0);
    clock.reset();
    sleepFor(3);
    EXPECT_GE(clock.expired(), 3);
}

}  // namespace
