#include "rillando/console/SynthInterface.h"

#include <iostream>

#include "rillando/console/SynthDialogs.h"
#include "shell/BoxPrinter.h"
#include "shell/KeyRouting.h"
#include "shell/PortCommand.h"
#include "shell/ProgramClock.h"
#include "shell/ProgramHooks.h"
#include "shell/ShellExit.h"

namespace {

const PortCommand synthInputCommand{
    "synthesizer MIDI input is currently set to device: ",
    "synthesizer MIDI input is now set to: ",
    [] { return synthPort.getInputPort(); },
    [] { return chooseMidiInputPort(" for Synthesizer communication"); },
    [](int device) {
        synthPort.setInputPort(device);
        synthPort.start();
    },
};

const PortCommand synthOutputCommand{
    "synthesizer MIDI output is currently set to device: ",
    "synthesizer MIDI output is now set to: ",
    [] { return synthPort.getOutputPort(); },
    [] { return chooseMidiOutputPort("for synthesizer communication:"); },
    [](int device) { synthPort.setOutputPort(device); },
};

const char* onOff(int flag) {
    return flag != 0 ? "ON." : "OFF.";
}

void silenceSynthesizer() {
    std::cout << "Silencing synthesizer ..." << std::flush;
    synthPort.silence(-1);
    std::cout << " done." << std::endl;
}

void toggleOutputTrace() {
    synthPort.toggleOutputTrace();
    std::cout << "MIDI output trace is " << onOff(synthPort.getOutputTrace()) << std::endl;
}

void toggleInputTrace() {
    synthPort.toggleInputTrace();
    std::cout << "MIDI input trace is " << onOff(synthPort.getInputTrace()) << std::endl;
}

bool runSynthCommand(int key) {
    switch (key) {
        case '?':
            printCommandMenu();
            return true;
        case 'M':
            printMoreCommands();
            return true;
        case 'D':
            describeProgram();
            return true;
        case 'I':
            synthInputCommand.run();
            return true;
        case 'O':
            synthOutputCommand.run();
            return true;
        case 'S':
            silenceSynthesizer();
            return true;
        case 'X':
            toggleOutputTrace();
            return true;
        case 'Y':
            toggleInputTrace();
            return true;
        default:
            return false;
    }
}

}  // namespace

int readShellKey() {
    return routeShellKey(platform::Console::standardInput(), runSynthCommand, "Q");
}

void printCommandMenu() {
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

void printMoreCommands() {
    std::cout << std::endl;
    printBoxTop();
    printBoxCentered("Synth Kovex Interface version 1/4/97 by");
    printBoxCentered("the Music 220 teaching staff, Kovex Computer Music Studio");
    printBoxSeparator();
    printBoxLine("   No additional commands defined");
    printBoxBottom();
}

int runSynthInterface() {
    // Keys unechoed and the ending signals caught before any device opens.
    platform::Console::standardInput();
    runStartup();
    printCommandMenu();
    startProgram();
    int key = readShellKey();
    while (key != kQuitKey) {
        // Sleeps until the scheduler's next tick or input; a key may have more behind it, or a
        // keyboard note queued for this pass.
        if (key == -1) {
            platform::Console::standardInput().waitForInput(deadlineAfter(programDueTime()));
        }
        synthPort.poll();
        currentTime = programClock.getTime();
        runProgramPass();
        key = readShellKey();
    }
    stopProgram();
    std::cout << std::endl;
    return shellExitStatus();
}
