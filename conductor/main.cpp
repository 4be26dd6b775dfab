// conductor: a Radio Baton conducts prepared scores on a synthesizer. This file holds the
// program's globals and the hooks through which its console runs it.
#include "conductor/baton/BatonLink.h"
#include "conductor/console/BatonInterface.h"
#include "conductor/score/ConductorCommands.h"
#include "conductor/score/ScorePlayer.h"
#include "shell/ShellProgram.h"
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

namespace {

class Conductor : public ShellProgram {
  public:
    Conductor() : ShellProgram(::programClock, ::currentTime) {}

    void describeProgram() override { conductorCommands.printConductorCommands(); }
    void startProgram() override { scorePlayer.nextScore(); }
    void runProgramPass() override { scorePlayer.playbackStep(); }
    std::optional<int> programDueTime() const override { return scorePlayer.nextDueTime(); }
    void handleProgramKey(int key) override { conductorCommands.handleConductorKey(key); }
    void stopProgram() override {}
};

}  // namespace

int main() {
    // The baton's switches, like the S key, silence the synthesizer; they also move on to the
    // next score.
    const auto silenceAll = [] { scorePlayer.silenceAll(); };
    batonPort.bindConductor(silenceAll, [] { scorePlayer.nextScore(); });
    Conductor conductor;
    return BatonInterface({batonPort, synthOut, otherComputerPort}, conductor, silenceAll).run();
}
