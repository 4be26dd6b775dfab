#pragma once

#include <optional>

#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"

// A program as its console runs it: the six points at which the console hands over to it,
// and its clock. currentTime is "now" for every timed part of the program: milliseconds since
// the program started, read from the clock once in every pass of the main loop. passTime is the
// same reading to the microsecond, for the parts that time finer than whole milliseconds. Each
// program's main.cpp implements one over its globals and hands it to its console.
class ShellProgram {
  public:
    ShellProgram(PeriodClock& programClock, int& currentTime, double& passTime)
        : programClock(programClock), currentTime(currentTime), passTime(passTime) {}
    ShellProgram(const ShellProgram&) = delete;
    ShellProgram& operator=(const ShellProgram&) = delete;

    // The shell's description key.
    virtual void describeProgram() = 0;
    // Once, after the start-up and the first menu.
    virtual void startProgram() = 0;
    // Once in every pass of the main loop, after currentTime is refreshed.
    virtual void runProgramPass() = 0;
    // Before the main loop sleeps: the time (milliseconds since the start, to the fraction) at
    // which runProgramPass next has work by the clock alone, or none while only input can give
    // it any.
    virtual std::optional<double> programWakeTime() const = 0;
    // Every key that is neither a shell command nor a loop key.
    virtual void handleProgramKey(int key) = 0;
    // Once, after the quit key and before the closing line.
    virtual void stopProgram() = 0;

    // The main loop's once-a-pass reading of the clock, whole and to the microsecond.
    void refreshTime() {
        passTime = programClock.getPreciseTime();
        currentTime = programClock.getTime();
    }
    int now() const { return currentTime; }
    // The counter reading a main loop sleeps until for work due at that time; no time, no
    // deadline.
    double deadlineAt(std::optional<double> time) const {
        return time ? programClock.counterAt(*time) : platform::Console::kNoDeadline;
    }
    // Work timed in whole milliseconds runs on the first pass whose currentTime is later than
    // its due time: the moment to sleep until is the first millisecond after.
    double deadlineAfter(std::optional<int> dueTime) const {
        return deadlineAt(dueTime ? std::optional<double>(*dueTime + 1.0) : std::nullopt);
    }

  protected:
    ~ShellProgram() = default;

  private:
    PeriodClock& programClock;
    int& currentTime;
    double& passTime;
};
