/*
 * The handlers only set flags while the command line is read; requestRealTime acts on its flag
 * later, so a call before the reading would do nothing.
 */
#include "shell/TimingOptions.h"

#include <iostream>

#include "toolkit/platform/RealTime.h"

TimingOptions::TimingOptions(CommandLine& line, const std::string& exactHelp) : line(line) {
    line.flag("--exact", exactHelp, [this] { exactTiming = true; });
    line.flag("--realtime", "main loop and MIDI stream readers at real-time priority if allowed",
              [this] { realTime = true; });
}

void TimingOptions::requestRealTime() const {
    if (realTime) {
        std::cout << line.programName() << ": " << platform::requestRealTime() << std::endl;
    }
}
