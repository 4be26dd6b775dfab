#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"

// A program as its console runs it: the six points at which the console hands over to it,
// and its clock. currentTime is "now" for every timed part of the program: milliseconds since
// the program started, read from the clock once in every pass of the main loop. Each program's
// main.cpp implements one over its globals and hands it to its console.
class ShellProgram {
  public:
    ShellProgram(PeriodClock& programClock, int& currentTime)
        : programClock(programClock), currentTime(currentTime) {}
    ShellProgram(const ShellProgram&) = delete;
    ShellProgram& operator=(const ShellProgram&) = delete;

    // The shell's description key.
    virtual void describeProgram() = 0;
    // Once, after the start-up and the first menu.
    virtual void startProgram() = 0;
    // Once in every pass of the main loop, after currentTime is refreshed.
    virtual void runProgramPass() = 0;
    // Before the main loop sleeps: the time after which runProgramPass next has work by the
    // clock alone, or none while only input can give it any.
    virtual std::optional<int> programDueTime() const = 0;
    // Every key that is neither a shell command nor a loop key.
    virtual void handleProgramKey(int key) = 0;
    // Once, after the quit key and before the closing line.
    virtual void stopProgram() = 0;

    // The main loop's once-a-pass reading of the clock.
    void refreshTime() { currentTime = programClock.getTime(); }
    int now() const { return currentTime; }
    // Timed work runs on the first pass whose currentTime is later than its due time: the
    // moment a main loop sleeps until for it is the first millisecond after. No due time, no
    // deadline.
    std::int64_t deadlineAfter(std::optional<int> dueTime) const {
        return dueTime ? programClock.counterAt(std::int64_t{*dueTime} + 1)
                       : platform::Console::kNoDeadline;
    }

  protected:
    ~ShellProgram() = default;

  private:
    PeriodClock& programClock;
    int& currentTime;
};
