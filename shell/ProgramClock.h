#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"

// The program's clock, and "now" for every timed part of the program: milliseconds since the
// program started, read from programClock once in every pass of the main loop. Each program's
// main.cpp defines both among its globals.
extern PeriodClock programClock;
extern int currentTime;

// Timed work runs on the first pass whose currentTime is later than its due time: the moment a
// main loop sleeps until for it is the first millisecond after. No due time, no deadline.
inline std::int64_t deadlineAfter(std::optional<int> dueTime) {
    return dueTime ? programClock.counterAt(std::int64_t{*dueTime} + 1)
                   : platform::Console::kNoDeadline;
}
