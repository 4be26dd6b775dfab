#pragma once

#include "toolkit/PeriodClock.h"

// The program's clock, and "now" for every timed part of the program: milliseconds since the
// program started, read from programClock once in every pass of the main loop. Each program's
// main.cpp defines both among its globals.
extern PeriodClock programClock;
extern int currentTime;
