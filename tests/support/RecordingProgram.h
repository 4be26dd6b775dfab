#pragma once

#include <vector>

#include "shell/ShellProgram.h"
#include "toolkit/PeriodClock.h"

// A program for a console under test: it keeps the keys handed to it and counts the
// descriptions asked of it.
class RecordingProgram : public ShellProgram {
  public:
    RecordingProgram() : ShellProgram(clock, time, preciseTime) {}

    void describeProgram() override { ++descriptions; }
    void startProgram() override {}
    void runProgramPass() override {}
    std::optional<double> programWakeTime() const override { return std::nullopt; }
    void handleProgramKey(int key) override { keys.push_back(key); }
    void stopProgram() override {}

    std::vector<int> keys;
    int descriptions = 0;

  private:
    PeriodClock clock;
    int time = 0;
    double preciseTime = 0.0;
};
