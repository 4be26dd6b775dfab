// rillando: every key struck on the synthesizer or on the computer keyboard sweeps across the
// keys. This file holds the program's globals and the hooks through which its console runs it.
#include "rillando/SweepGenerator.h"
#include "rillando/console/SynthInterface.h"
#include "shell/CommandLine.h"
#include "shell/DeviceOptions.h"
#include "shell/PortArguments.h"
#include "shell/RecordingOption.h"
#include "shell/ShellProgram.h"
#include "shell/TimingOptions.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiRecorder.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/platform/MidiPlatform.h"

int currentTime = 0;
double passTime = 0.0;
// Built in this order before main runs, destroyed in the reverse order after it returns: the
// clock, then the port, which resets and closes its devices, then the sweeps, which are given
// the port at every call, and last the recording, which so keeps the port's reset too where the
// program ends through exit; the way out of main saves it first, as its outcome decides the
// exit status.
MidiRecorder recorder;
SweepGenerator sweepGenerator(currentTime);
MidiHistoryPort synthPort(kSynthPortOptions);
PeriodClock programClock;

namespace {

class Rillando : public ShellProgram {
  public:
    Rillando() : ShellProgram(::programClock, ::currentTime, ::passTime) {}

    void describeProgram() override { printDescription(); }
    void startProgram() override { sweepGenerator.getScheduler().setTickPeriod(10); }
    void runProgramPass() override { sweepGenerator.pollInput(synthPort); }
    std::optional<double> programWakeTime() const override {
        return sweepGenerator.getScheduler().wakeTime();
    }
    void handleProgramKey(int key) override { sweepGenerator.handleKey(key, synthPort); }
    void stopProgram() override {}
};

CommandLine::About about() {
    return {"[OPTION]...",
            "Answers every key struck on a synthesizer, or on the computer keyboard, with a sweep\n"
            "of notes. The MIDI ports come from the options below, else from two dialogs; keys\n"
            "typed while it runs are its commands (? lists them, D the playing keys). DEV is a\n"
            "device number, a device's name or a part of one that fits one device alone, or\n"
            "none; once one port is named, a port not named stays closed. A DEV that fits no\n"
            "device, or several, ends it with status 2.",
            {{"Environment", platform::midiEnvironmentHelp()},
             {"Files",
              "  FILE.mid  the recording --record asks for, written whole every second\n"
              "            (a new file: one that exists is refused, and kept as it is)\n"}}};
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line("rillando", about());
    PortArguments named(line);
    addSynthPortOptions(named);
    const RecordingOption recording(line);
    const TimingOptions timing(line, "first sweep note on the key, later ones on time; idle sleep");
    bool checkOnly = false;
    line.flag("--check", "check the options and the devices named, then exit",
              [&] { checkOnly = true; });
    if (const std::optional<int> status = readDeviceCommandLine(line, argc, argv)) {
        return *status;
    }
    if (!named.resolve()) {
        return 2;
    }
    if (checkOnly) {
        return 0;
    }
    if (timing.exact()) {
        sweepGenerator.useExactTiming(passTime);
    }
    timing.requestRealTime();
    if (const std::optional<int> status = recording.start(recorder, synthPort)) {
        return *status;
    }
    Rillando rillando;
    const int status = SynthInterface(synthPort, rillando, named).run();
    return recording.finish(recorder, status);
}
