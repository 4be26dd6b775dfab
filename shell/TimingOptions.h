#pragma once

#include "shell/CommandLine.h"

// `--exact` (each program's exact timing: events at their due times to the fraction of a
// millisecond, all that are due in one pass) and `--realtime` (the main loop and the MIDI stream
// readers in the real-time class where the system allows it, memory locked).
class TimingOptions {
  public:
    // Adds both options to the line; `exactHelp` says what exact timing does in this program.
    TimingOptions(CommandLine& line, const std::string& exactHelp);

    bool exact() const { return exactTiming; }
    // With --realtime, asks the system for it and prints the one line saying what it granted;
    // nothing without. Before any device opens, so that the stream readers start with it.
    void requestRealTime() const;

  private:
    const CommandLine& line;
    bool exactTiming = false;
    bool realTime = false;
};
