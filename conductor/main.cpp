// conductor: a Radio Baton conducts prepared scores on a synthesizer. This file holds the
// program's globals and the hooks through which the shell calls it.
#include "conductor/baton/BatonLink.h"
#include "conductor/console/BatonInterface.h"
#include "conductor/console/BatonPorts.h"
#include "conductor/score/ConductorCommands.h"
#include "conductor/score/ScorePlayer.h"
#include "shell/ProgramClock.h"
#include "shell/ProgramHooks.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiSender.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"

// Built in this order before main runs, destroyed in the reverse order after it returns: the
// player, the clock, then the ports, each of which resets and closes its devices.
BatonLink batonPort;
MidiSender synthOut;
MidiHistoryPort otherComputerPort;
PeriodClock programClock;
int currentTime = 0;
ScorePlayer scorePlayer(synthOut, batonPort, batonPort.readings, currentTime);
ConductorCommands conductorCommands(scorePlayer, batonPort, platform::Console::standardInput());

void describeProgram() {
    conductorCommands.printConductorCommands();
}

void startProgram() {
    scorePlayer.nextScore();
}

void runProgramPass() {
    scorePlayer.playbackStep();
}

std::optional<int> programDueTime() {
    return scorePlayer.nextDueTime();
}

void handleProgramKey(int key) {
    conductorCommands.handleConductorKey(key);
}

void stopProgram() {}

void silenceAll() {
    scorePlayer.silenceAll();
}

int main() {
    // The baton's switches silence the synthesizer and move on to the next score.
    batonPort.bindConductor(silenceAll, [] { scorePlayer.nextScore(); });
    return runBatonInterface();
}
