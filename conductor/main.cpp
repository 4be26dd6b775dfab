// conductor: a Radio Baton conducts prepared scores on a synthesizer. This file holds the
// program's globals and the hooks through which its console runs it.
#include "conductor/baton/BatonLink.h"
#include "conductor/console/BatonInterface.h"
#include "conductor/score/ConductorCommands.h"
#include "conductor/score/ScorePlayer.h"
#include "shell/CommandLine.h"
#include "shell/DeviceOptions.h"
#include "shell/ShellProgram.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiSender.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"
#include "toolkit/platform/FilePaths.h"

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

CommandLine::About about() {
    return {
        "[OPTION]...",
        "Conducts prepared scores with a Radio Baton: the tempo follows the strikes of stick 1\n"
        "and the music plays on a synthesizer. The MIDI ports come from midi.def or from five\n"
        "dialogs; keys typed while it runs are its commands (? and M list them, D the score's).",
        {{"Environment",
          std::string(kDeviceEnvironment) + "  KOVEX_DATA_DIR       the data directory\n"},
         {"Files",
          "  midi.def           the five device numbers (or names), read from the data\n"
          "                     directory, else from the current directory\n"
          "  calib.def          the baton's calibration, read from the current directory,\n"
          "                     its parent or the data directory; W writes ./calib.def\n"
          "  score0.p-score4.p  the scores played in turn, and NAME.p for s NAME, read from\n"
          "                     the current directory\n"
          "  The data directory is " +
              platform::dataDirectory() + ".\n"}}};
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line("conductor", about());
    if (const std::optional<int> status = readDeviceCommandLine(line, argc, argv)) {
        return *status;
    }
    // The baton's switches, like the S key, silence the synthesizer; they also move on to the
    // next score.
    const auto silenceAll = [] { scorePlayer.silenceAll(); };
    batonPort.bindConductor(silenceAll, [] { scorePlayer.nextScore(); });
    Conductor conductor;
    return BatonInterface({batonPort, synthOut, otherComputerPort}, conductor, silenceAll).run();
}
