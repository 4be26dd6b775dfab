/*
 * Builds the table that ties single keys to actions on the baton, its ports and the noise
 * measurement, and prints the menus describing them. The constructor starts from the commands
 * shared with other programs, giving them the silence and trace actions, and then appends the
 * baton's own. After that, each call of readShellKey routes console input through the finished
 * table. The actions hold references to the link and the measurement, so both must outlive this
 * object.
 */
#include "conductor/console/BatonCommands.h"

#include <iostream>

#include "conductor/baton/CalibrationSearch.h"
#include "shell/BoxPrinter.h"

namespace {

void printLine(const char* text) {
    std::cout << text << std::endl;
}

// The role's command is made once, while the table is being built, and stored inside the action;
// pressing the key only runs that stored command.
KeyCommand portKey(int key, const BatonPorts& ports, const BatonPortRole& role) {
    return {key, [command = role.command(ports)] { command.run(); }};
}

// Both sticks have always confirmed with the line of stick 2.
constexpr const char* kCentered = "baton 2 centered at current x and y position.";

void testAlive(BatonLink& baton) {
    // Shown first, so the line is there while the test waits for the answer.
    std::cout << "Radio Baton is " << std::flush;
    printLine(baton.isAlive() != 0 ? "alive." : "dead.");
}

void togglePositionReporting(BatonLink& baton) {
    baton.togglePositionReporting();
    // The state is read back from the link after the toggle, so the line shows what the link now
    // holds rather than what was asked for.
    std::cout << "Position Reporting turned " << (baton.isPositionReporting() != 0 ? "ON." : "OFF.")
              << std::endl;
}

void toggleErrorPrint(BatonLink& baton) {
    baton.toggleErrorPrint();
    std::cout << "Radio Drum MIDI input error print is "
              << (baton.isErrorPrint() != 0 ? "ON" : "OFF") << std::endl;
}

// The synthesizer and the other computer trace their output whenever the baton does, and the
// other computer its input whenever the baton does.
SynthControls batonSynthControls(const BatonPorts& ports, const std::function<void()>& silenceAll) {
    // The trace actions capture the ports structure by value because they outlive this call, but
    // the ports it refers to are still the shared ones and must stay alive.
    return {
        silenceAll,
        [ports] {
            // Only the baton's trace is toggled; the others are set to its new value. If the
            // synthesizer's trace was on while the baton's was off, one press leaves both on
            // instead of swapping them.
            ports.batonPort.toggleOutputTrace();
            const int trace = ports.batonPort.getOutputTrace();
            ports.synthOut.setTrace(trace);
            ports.otherComputerPort.setOutputTrace(trace);
            return trace;
        },
        [ports] {
            ports.batonPort.toggleInputTrace();
            const int trace = ports.batonPort.getInputTrace();
            ports.otherComputerPort.setInputTrace(trace);
            return trace;
        },
    };
}

}  // namespace

BatonCommands::BatonCommands(const BatonPorts& ports, ShellProgram& program,
                             const std::function<void()>& silenceAll,
                             NoiseMeasurement& noiseMeasurement)
    : program(program),
      commands(sharedCommands(program, batonSynthControls(ports, silenceAll), printCommandMenu,
                              printMoreCommands)) {
    // Capturing this local reference binds the actions to the link itself, so they remain valid
    // after the constructor returns.
    BatonLink& baton = ports.batonPort;
    // The keys '!' to '^' are what shift-1 to shift-6 type on a US keyboard, which is how the menu
    // names them. V only marks a measurement as requested; the sampling happens in later calls of
    // noiseMeasurementStep. V appears in neither menu.
    const KeyCommands own{
        {'!',
         [&baton] {
             baton.centerStick1();
             printLine(kCentered);
         }},
        {'@',
         [&baton] {
             baton.centerStick2();
             printLine(kCentered);
         }},
        {'#', [&baton] { baton.increaseZSensitivity(); }},
        {'$', [&baton] { baton.decreaseZSensitivity(); }},
        {'%', [&baton] { baton.increaseXYSensitivity(); }},
        {'^', [&baton] { baton.decreaseXYSensitivity(); }},
        {'L',
         [&baton] {
             baton.setTriggerLevels();
             // sendAction returns nothing, so this line confirms that the command was issued, not
             // that the baton carried it out.
             printLine("Trigger levels of batons set to current positions.");
         }},
        {'A', [&baton] { testAlive(baton); }},
        {'C', [&baton] { searchCalibrationOnCommand(baton); }},
        {'W', [&baton] { baton.startCalibrationWrite("calib.def"); }},
        {'R', [&baton] { togglePositionReporting(baton); }},
        {'E', [&baton] { toggleErrorPrint(baton); }},
        {'V', [&noiseMeasurement] { noiseMeasurement.state = NoiseMeasurement::Requested; }},
        portKey('I', ports, batonInputRole),
        portKey('O', ports, batonOutputRole),
        portKey('J', ports, otherComputerInputRole),
        portKey('T', ports, otherComputerOutputRole),
        portKey('N', ports, synthOutputRole),
    };
    commands.insert(commands.end(), own.begin(), own.end());
}

// The result of the routing goes back to the caller unchanged, which is how the main loop can see
// its own keys, B, P and Q.
int BatonCommands::readShellKey() {
    return routeShellKey(platform::Console::standardInput(), commands, kLoopKeys, program);
}

// Static, like the second menu, so the constructor can hand it to sharedCommands as a plain
// function while the command table is still being built. The text is separate from the table, so a
// key added or changed there must be edited here or in printMoreCommands too.
void BatonCommands::printCommandMenu() {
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

void BatonCommands::printMoreCommands() {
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
