#include "rillando/console/SynthInterface.h"

#include <iostream>

#include "shell/BoxPrinter.h"
#include "shell/DeviceOptions.h"
#include "shell/PortCommand.h"
#include "shell/PortDialog.h"
#include "toolkit/platform/RealTime.h"

namespace {

// The two roles the dialogs name; the blank and the colon are where the texts have them.
constexpr const char* kSynthInputRole = " for Synthesizer communication";
constexpr const char* kSynthOutputRole = "for synthesizer communication:";

// The ports' indices among the ports named on the command line.
enum NamedPort { kNamedOutput, kNamedInput };

// The synth interface's port dialogs stop the synthesizer input while one runs, so nothing
// played during the choice is queued to sound afterwards. With fewer than two devices of the
// direction there is nothing to choose: device 0, without a word. The device the port holds
// is offered with the free ones.
int chooseWithInputStopped(MidiHistoryPort& synthPort, PortDialog::Direction direction,
                           const std::string& header, int held) {
    synthPort.stop();
    const PortDialog dialog(direction, header, held);
    const int choice =
        dialog.deviceCount() <= 1 ? 0 : dialog.choose(platform::Console::standardInput());
    synthPort.start();
    return choice;
}

int chooseMidiInputPort(MidiHistoryPort& synthPort, const char* role) {
    return chooseWithInputStopped(
        synthPort, PortDialog::Direction::Input,
        std::string("Choose one of the following MIDI input ports") + role,
        synthPort.getInputPort());
}

int chooseMidiOutputPort(MidiHistoryPort& synthPort, const char* role) {
    return chooseWithInputStopped(
        synthPort, PortDialog::Direction::Output,
        std::string("Choose one of the following MIDI output ports ") + role,
        synthPort.getOutputPort());
}

// A dialog with nothing to offer, or a port named none, leaves the port closed.
void setInput(MidiHistoryPort& synthPort, int device) {
    if (device != platform::kNoDevice) {
        synthPort.setInputPort(device);
    }
}

void setOutput(MidiHistoryPort& synthPort, int device) {
    if (device != platform::kNoDevice) {
        synthPort.setOutputPort(device);
    }
}

// Without a MIDI input the program cannot start unless told to play from the computer
// keyboard alone.
void printNoInputHint() {
    if (platform::midiInGetNumDevs() == 0) {
        std::cerr << "Without a MIDI keyboard, 'rillando --input none --synth DEV' plays from the "
                     "computer keyboard alone."
                  << std::endl;
    }
}

// The synthesizer output, then its input, named on the command line or chosen in dialogs and
// opened; then the input started.
void runStartup(MidiHistoryPort& synthPort, const PortArguments& named) {
    if (named.given()) {
        named.printPorts();
        setOutput(synthPort, named.device(kNamedOutput));
        setInput(synthPort, named.device(kNamedInput));
    } else {
        printNoDeviceHint("rillando");
        printNoInputHint();
        setOutput(synthPort, chooseMidiOutputPort(synthPort, kSynthOutputRole));
        setInput(synthPort, chooseMidiInputPort(synthPort, kSynthInputRole));
    }
    synthPort.start();
}

KeyCommands synthCommands(MidiHistoryPort& synthPort, ShellProgram& program) {
    const SynthControls synth{
        [&synthPort] { synthPort.silence(-1); },
        [&synthPort] {
            synthPort.toggleOutputTrace();
            return synthPort.getOutputTrace();
        },
        [&synthPort] {
            synthPort.toggleInputTrace();
            return synthPort.getInputTrace();
        },
    };
    KeyCommands commands = sharedCommands(program, synth, SynthInterface::printCommandMenu,
                                          SynthInterface::printMoreCommands);
    const PortCommand input{
        "synthesizer MIDI input is currently set to device: ",
        "synthesizer MIDI input is now set to: ",
        [&synthPort] { return synthPort.getInputPort(); },
        [&synthPort] { return chooseMidiInputPort(synthPort, kSynthInputRole); },
        [&synthPort](int device) {
            synthPort.setInputPort(device);
            synthPort.start();
        },
    };
    const PortCommand output{
        "synthesizer MIDI output is currently set to device: ",
        "synthesizer MIDI output is now set to: ",
        [&synthPort] { return synthPort.getOutputPort(); },
        [&synthPort] { return chooseMidiOutputPort(synthPort, kSynthOutputRole); },
        [&synthPort](int device) { synthPort.setOutputPort(device); },
    };
    commands.push_back({'I', [input] { input.run(); }});
    commands.push_back({'O', [output] { output.run(); }});
    return commands;
}

}  // namespace

void addSynthPortOptions(PortArguments& named) {
    named.port("Synthesizer output", false);
    named.port("Synthesizer input", true);
    named.option("--synth", {kNamedOutput}, "the synthesizer's output device");
    named.option("--input", {kNamedInput},
                 "the input whose keys start sweeps (none: the computer keyboard alone)");
}

SynthInterface::SynthInterface(MidiHistoryPort& synthPort, ShellProgram& program,
                               const PortArguments& named)
    : synthPort(synthPort),
      program(program),
      named(named),
      commands(synthCommands(synthPort, program)) {}

int SynthInterface::readShellKey() {
    return routeShellKey(platform::Console::standardInput(), commands, "Q", program);
}

void SynthInterface::printCommandMenu() {
    std::cout << std::endl;
    printBoxTop();
    printBoxCentered("UPPERCASE COMMANDS :: SynthKovex Interface :: Music 220 :: Winter 1998");
    printBoxSeparator();
    printBoxLine("   D = print a description of this program given by the programmer");
    printBoxLine("   ? = print this command list         M = print more commands");
    printBoxLine("   Q = quit the program                S = silence synthesizer");
    printBoxLine("   W = write calibration of batons     C = calibrate batons");
    printBoxLine("   X = toggle MIDI out trace           Y = toggle MIDI in trace");
    printBoxLine("   I = set MIDI in port for synth      O = set MIDI out port for synth");
    printBoxBottom();
}

void SynthInterface::printMoreCommands() {
    std::cout << std::endl;
    printBoxTop();
    printBoxCentered("Synth Kovex Interface version 1/4/97 by");
    printBoxCentered("the Music 220 teaching staff, Kovex Computer Music Studio");
    printBoxSeparator();
    printBoxLine("   No additional commands defined");
    printBoxBottom();
}

int SynthInterface::run() {
    // Keys unechoed and the ending signals caught before any device opens.
    platform::Console::standardInput();
    runStartup(synthPort, named);
    printCommandMenu();
    program.startProgram();
    // Only now: the start-up's dialogs and the services it opened run at the ordinary class.
    platform::enterRealTime();
    int key = readShellKey();
    while (key != kQuitKey) {
        // Sleeps until the scheduler's next tick or input; a key may have more behind it, or a
        // keyboard note queued for this pass.
        if (key == -1) {
            platform::Console::standardInput().waitForInput(
                program.deadlineAt(program.programWakeTime()));
        }
        synthPort.poll();
        program.refreshTime();
        program.runProgramPass();
        synthPort.printDeviceChange();
        key = readShellKey();
    }
    program.stopProgram();
    std::cout << std::endl;
    return shellExitStatus();
}

void printDescription() {
    printBoxTop();
    printBoxLine("   Rillando -- by the Kovex developers -- 5 Feb 1998");
    printBoxLine("");
    printBoxLine("  Description: Creates a sweep of notes whenever a keyboard key is pressed.");
    printBoxLine("    Computer keyboard keys are assigned random attack velocities.");
    printBoxSeparator();
    printBoxLine("  User commands:");
    printBoxLine("     \"-\" = decrease step   \"=\" = increase step   \"\\\" = change direction");
    printBoxLine("     \"[\" = increase rate   \"]\" = decrease rate ");
    printBoxLine("      \"0\"-\"9\" = octave number of computer keyboard notes");
    printBoxLine("      Notes:           s   d      g    h   j   ");
    printBoxLine("                     z   x   c   v   b   n   m  ");
    printBoxBottom();
}
