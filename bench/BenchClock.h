#pragma once

#include <chrono>

// One clock for every time stamp of a bench run, so that stamps taken on different threads
// compare directly.
using BenchClock = std::chrono::steady_clock;

inline double millisecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
