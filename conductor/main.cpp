// conductor: a Radio Baton conducts prepared scores on a synthesizer. This file holds the
// program's globals and the hooks through which its console runs it.
#include <iostream>

#include "conductor/baton/BatonLink.h"
#include "conductor/baton/OscListener.h"
#include "conductor/console/BatonInterface.h"
#include "conductor/lead/Leads.h"
#include "conductor/player/ConductorCommands.h"
#include "conductor/player/PlayerOptions.h"
#include "conductor/player/ScorePlayer.h"
#include "conductor/view/LiveView.h"
#include "shell/CommandLine.h"
#include "shell/DeviceOptions.h"
#include "shell/PortArguments.h"
#include "shell/RecordingOption.h"
#include "shell/ShellProgram.h"
#include "shell/TimingOptions.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiRecorder.h"
#include "toolkit/MidiSender.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/platform/Console.h"
#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MidiPlatform.h"

// Built in this order before main runs, destroyed in the reverse order after it returns: the
// player, the clock, then the ports, each of which resets and closes its devices (the OSC
// listener, whose thread queues on the baton's port, ends before that port), the leads of
// the rig, whose MIDI clock so ends with a Stop whichever way the program ends, the live view,
// which so hears that last Stop, and last the recording, which so keeps the synthesizer's reset
// too where the program ends through exit; the way out of main saves it first, as its outcome
// decides the exit status.
MidiRecorder recorder;
LiveView view;
Leads leads;
BatonLink batonPort;
OscListener oscListener(batonPort);
MidiSender synthOut;
MidiHistoryPort otherComputerPort;
PeriodClock programClock;
int currentTime = 0;
double passTime = 0.0;
ScorePlayer scorePlayer(synthOut, batonPort, batonPort.readings, currentTime);
ConductorCommands conductorCommands(scorePlayer, batonPort, platform::Console::standardInput());

namespace {

class Conductor : public ShellProgram {
  public:
    Conductor() : ShellProgram(::programClock, ::currentTime, ::passTime) {}

    void describeProgram() override { conductorCommands.printConductorCommands(); }
    void startProgram() override { scorePlayer.nextScore(); }
    void runProgramPass() override {
        markStrike();
        scorePlayer.followBeatLength(leads.followedMsPerBeat());
        scorePlayer.playbackStep();
        leads.tellRig();
        scorePlayer.showStatus(leads.status());
    }
    std::optional<double> programWakeTime() const override { return scorePlayer.wakeTime(); }
    void handleProgramKey(int key) override { conductorCommands.handleConductorKey(key); }
    void stopProgram() override {
        leads.finish();
        oscListener.reportIgnored("conductor");
    }

  private:
    // Each new strike of stick 1 shows in the recording, with its trigger value, before the
    // beat it may release.
    void markStrike() {
        const BatonReadings& readings = batonPort.readings;
        if (readings.trigger1Pending != 0 && readings.trigger1Time != strikeMarked) {
            strikeMarked = readings.trigger1Time;
            synthOut.mark("strike " + std::to_string(readings.trigger1Value));
        }
    }

    std::int32_t strikeMarked = 0;
};

CommandLine::About about() {
    return {
        "[OPTION]... [PIECE]...",
        "Conducts prepared scores with a Radio Baton: the tempo follows the strikes of stick 1\n"
        "and the music plays on a synthesizer. The MIDI ports come from the options below,\n"
        "else from midi.def, else from five dialogs; keys typed while it runs are its commands\n"
        "(? and M list them, D the score's). DEV is a device number, a device's name or a part\n"
        "of one that fits one device alone, or none; once one port is named, every port not\n"
        "named stays closed. A DEV that fits no device, or several, ends it with status 2.\n"
        "\n"
        "Each PIECE is a Standard MIDI File (.mid, .midi, or any file starting with MThd),\n"
        "converted as scorec converts it by default, a score file (.p) or a score text; they\n"
        "play in the order given in place of score0.p to score4.p, once through: after the\n"
        "last, playback stops and the baton's next-score switch starts the first again. A\n"
        "PIECE that cannot be read ends the program (status 1) before any port opens.",
        {{"Environment", std::string(platform::midiEnvironmentHelp()) +
                             "  KOVEX_DATA_DIR       the data directory\n"},
         {"OSC", OscBatonMap::kRuleHelp},
         {"Files",
          "  midi.def           the five device numbers (or names), read from the data\n"
          "                     directory, else from the current directory\n"
          "  calib.def          the baton's calibration, read from the current directory,\n"
          "                     its parent or the data directory; W writes ./calib.def\n"
          "  score0.p-score4.p  the scores played in turn without a PIECE, read from the\n"
          "                     current directory; after score4.p comes score0.p\n"
          "  NAME.p, NAME.mid   the score s NAME opens: NAME.p, else NAME.mid converted\n"
          "  FILE.mid           the recording --record asks for, written whole every second\n"
          "                     (a new file: one that exists is refused, and kept as it is)\n"
          "  The data directory is " +
              platform::dataDirectory() + ".\n"}}};
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line("conductor", about());
    PortArguments named(line);
    addBatonPortOptions(named);
    const RecordingOption recording(line);
    const TimingOptions timing(
        line, "play every event due in the pass that finds it, to the microsecond");
    const PlayerOptions player(line);
    leads.addOptions(line);
    view.addOptions(line);
    oscListener.addOptions(line);
    bool checkOnly = false;
    line.flag("--check", "check the options, the devices named and the pieces, then exit",
              [&] { checkOnly = true; });
    if (const std::optional<int> status = readDeviceCommandLine(line, argc, argv, true)) {
        return *status;
    }
    if (!named.resolve() || !leads.resolve(line, named)) {
        return 2;
    }
    if (player.hasBeatList() && line.operands().size() != 1) {
        std::cerr << "conductor: --beats lists the beats of one piece; name that one PIECE\n";
        return 2;
    }
    // Every piece is read, and a MIDI file converted, before anything opens.
    ScoreList pieces;
    if (!pieces.readPieces(line.operands(), player.conversion(timing.exact()))) {
        std::cerr << "conductor: " << pieces.getError() << std::endl;
        return 1;
    }
    if (checkOnly) {
        return 0;
    }
    const std::vector<std::string> names = pieces.names();
    scorePlayer.setScores(std::move(pieces));
    if (timing.exact()) {
        scorePlayer.useExactTiming(passTime);
    }
    player.apply(scorePlayer, passTime, names);
    timing.requestRealTime();
    if (const std::optional<int> status = recording.start(recorder, synthOut)) {
        return *status;
    }
    if (!leads.start(line.programName()) || !view.start(line.programName(), leads)) {
        return 1;
    }
    scorePlayer.setLead(leads.lead());
    if (!oscListener.start(line.programName())) {
        return 1;
    }
    // The baton's switches, like the S key, silence the synthesizer; they also move on to the
    // next score.
    const auto silenceAll = [] { scorePlayer.silenceAll(); };
    batonPort.bindConductor(silenceAll, [] { scorePlayer.nextScore(); });
    batonPort.bindPositionReports([] { scorePlayer.tellSticks(); });
    Conductor conductor;
    const int status =
        BatonInterface({batonPort, synthOut, otherComputerPort}, conductor, silenceAll, named)
            .run();
    return recording.finish(recorder, status);
}
