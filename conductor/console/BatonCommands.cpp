#include "conductor/console/BatonCommands.h"

#include <iostream>

#include "conductor/baton/CalibrationSearch.h"
#include "conductor/console/BatonInterface.h"
#include "conductor/console/BatonPortRoles.h"
#include "conductor/console/BatonPorts.h"
#include "shell/BoxPrinter.h"
#include "shell/KeyRouting.h"
#include "shell/PortCommand.h"
#include "shell/ProgramHooks.h"

namespace {

PortCommand portCommand(const BatonPortRole& role, const char* currentText,
                        const char* changedText) {
    return {currentText, changedText, role.device, [&role] { return role.chooseDevice(); },
            [&role](int device) { role.assignAndStart(device); }};
}

const PortCommand batonInputCommand = portCommand(
    batonInputRole,
    "radio drum MIDI input is currently set to device: ", "radio drum input is now set to: ");
const PortCommand batonOutputCommand =
    portCommand(batonOutputRole, "radio drum MIDI output is currently set to device: ",
                "radio drum MIDI output is now set to: ");
const PortCommand otherComputerInputCommand =
    portCommand(otherComputerInputRole, "other computer MIDI input is currently set to device: ",
                "other computer input is now set to: ");
const PortCommand otherComputerOutputCommand =
    portCommand(otherComputerOutputRole, "other computer MIDI output is currently set to device: ",
                "other computer MIDI output is now set to: ");
const PortCommand synthOutputCommand =
    portCommand(synthOutputRole, "synthesizer MIDI output is currently set to device: ",
                "synthesizer MIDI output is now set to: ");

void printLine(const char* text) {
    std::cout << text << std::endl;
}

const char* onOff(int flag) {
    return flag != 0 ? "ON." : "OFF.";
}

void centerStick1() {
    batonPort.centerStick1();
    // Both sticks have always confirmed with this one line.
    printLine("baton 2 centered at current x and y position.");
}

void centerStick2() {
    batonPort.centerStick2();
    printLine("baton 2 centered at current x and y position.");
}

void setStickLevels() {
    batonPort.setTriggerLevels();
    printLine("Trigger levels of batons set to current positions.");
}

void testAlive() {
    // Shown first, so the line is there while the test waits for the answer.
    std::cout << "Radio Baton is " << std::flush;
    printLine(batonPort.isAlive() != 0 ? "alive." : "dead.");
}

void writeCalibration() {
    batonPort.startCalibrationWrite("calib.def");
}

void togglePositionReporting() {
    batonPort.togglePositionReporting();
    std::cout << "Position Reporting turned " << onOff(batonPort.isPositionReporting())
              << std::endl;
}

void toggleErrorPrint() {
    batonPort.toggleErrorPrint();
    std::cout << "Radio Drum MIDI input error print is "
              << (batonPort.isErrorPrint() != 0 ? "ON" : "OFF") << std::endl;
}

void requestNoiseMeasurement() {
    noiseMeasurement.state = NoiseMeasurement::Requested;
}

void silenceSynthesizer() {
    std::cout << "Silencing synthesizer ..." << std::flush;
    silenceAll();
    std::cout << " done." << std::endl;
}

// The synthesizer and the other computer trace their output whenever the baton does.
void toggleOutputTrace() {
    batonPort.toggleOutputTrace();
    const int trace = batonPort.getOutputTrace();
    std::cout << "MIDI output trace is " << onOff(trace) << std::endl;
    synthOut.setTrace(trace);
    otherComputerPort.setOutputTrace(trace);
}

void toggleInputTrace() {
    batonPort.toggleInputTrace();
    const int trace = batonPort.getInputTrace();
    std::cout << "MIDI input trace is " << onOff(trace) << std::endl;
    otherComputerPort.setInputTrace(trace);
}

struct Command {
    char key;
    void (*run)();
};

const Command kCommands[] = {
    {'!', centerStick1},
    {'@', centerStick2},
    {'#', [] { batonPort.increaseZSensitivity(); }},
    {'$', [] { batonPort.decreaseZSensitivity(); }},
    {'%', [] { batonPort.increaseXYSensitivity(); }},
    {'^', [] { batonPort.decreaseXYSensitivity(); }},
    {'L', setStickLevels},
    {'A', testAlive},
    {'C', [] { searchCalibrationOnCommand(batonPort); }},
    {'W', writeCalibration},
    {'R', togglePositionReporting},
    {'E', toggleErrorPrint},
    {'V', requestNoiseMeasurement},
    {'S', silenceSynthesizer},
    {'X', toggleOutputTrace},
    {'Y', toggleInputTrace},
    {'I', [] { batonInputCommand.run(); }},
    {'O', [] { batonOutputCommand.run(); }},
    {'J', [] { otherComputerInputCommand.run(); }},
    {'T', [] { otherComputerOutputCommand.run(); }},
    {'N', [] { synthOutputCommand.run(); }},
    {'?', printCommandMenu},
    {'M', printMoreCommands},
    {'D', describeProgram},
};

bool runBatonCommand(int key) {
    for (const Command& command : kCommands) {
        if (command.key == key) {
            command.run();
            return true;
        }
    }
    return false;
}

}  // namespace

int readShellKey() {
    return routeShellKey(platform::Console::standardInput(), runBatonCommand, kLoopKeys);
}

void printCommandMenu() {
    std::cout << std::endl;
    printBoxTop();
    printBoxCentered("UPPERCASE COMMANDS :: Kovex Interface :: Music 220 :: Winter 1998");
    printBoxSeparator();
    printBoxLine("   D = print a description of this program given by the programmer");
    printBoxLine("   ? = print this command list         M = print more commands");
    printBoxLine("   Q = quit the program                A = baton alive test");
    printBoxLine("   L = set stick levels                S = silence synthesizer");
    printBoxLine("   shift-1 = center stick1             shift-2 = center stick2");
    printBoxLine("   shift-3 = increase Z sensitivity    shift-4 = decrease Z sensitivity");
    printBoxLine("   shift-5 = increase XY sensitivity   shift-6 = decrease XY sensitivity");
    printBoxLine("   P = position display toggle         B = buf display toggle");
    printBoxLine("   W = write calibration of batons     C = calibrate batons");
    printBoxBottom();
}

void printMoreCommands() {
    std::cout << std::endl;
    printBoxTop();
    printBoxCentered("Radio Drum Kovex Interface version 12/30/97 by");
    printBoxCentered("the Music 220 teaching staff, Kovex Computer Music Studio");
    printBoxSeparator();
    printBoxLine("   I = set MIDI in port for batons     E = radio drum MIDI error toggle");
    printBoxLine("   O = set MIDI out port for batons    N = set MIDI out port for synth");
    printBoxLine("   R = toggle position reporting       J = set other computer MIDI input");
    printBoxLine("   X = toggle MIDI out trace           Y = toggle MIDI in trace");
    printBoxLine("   T = set other computer MIDI output");
    printBoxBottom();
}
