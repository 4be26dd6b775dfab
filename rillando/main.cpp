// rillando: every key struck on the synthesizer or on the computer keyboard sweeps across the
// keys. This file holds the program's globals and the hooks through which the shell calls it.
#include "rillando/SweepGenerator.h"
#include "rillando/console/SynthInterface.h"
#include "shell/ProgramClock.h"
#include "shell/ProgramHooks.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/PeriodClock.h"

// Built in this order before main runs, destroyed in the reverse order after it returns: the
// clock, then the port, which resets and closes its devices, then the sweeps.
SweepGenerator sweepGenerator(synthPort, currentTime);
MidiHistoryPort synthPort;
PeriodClock programClock;
int currentTime = 0;

void describeProgram() {
    sweepGenerator.printDescription();
}

void startProgram() {
    sweepGenerator.getScheduler().setTickPeriod(10);
}

void runProgramPass() {
    sweepGenerator.pollInput();
}

std::optional<int> programDueTime() {
    return sweepGenerator.getScheduler().getNextDueTime();
}

void handleProgramKey(int key) {
    sweepGenerator.handleKey(key);
}

void stopProgram() {}

int main() {
    return runSynthInterface();
}
