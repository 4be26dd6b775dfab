#include "conductor/console/BatonInterface.h"

#include <iostream>

#include "conductor/baton/BatonDisplays.h"
#include "conductor/baton/BatonLink.h"
#include "conductor/baton/CalibrationSearch.h"
#include "conductor/console/MidiConfig.h"
#include "toolkit/PeriodClock.h"

namespace {

constexpr int kIdleTurns = 1000;
constexpr double kDisplayPeriodMs = 200.0;
constexpr int kNoiseStepMs = 20;

void choosePorts(const BatonPorts& ports) {
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(ports, role->chooseDevice());
    }
}

// The ports from midi.def, else from five dialogs; the calibration from calib.def, else from
// the baton itself; both inputs started, the other computer's first; position reporting on.
void runStartup(const BatonPorts& ports) {
    if (!readMidiConfig(ports)) {
        choosePorts(ports);
    }
    searchCalibrationAtStartup(ports.batonPort);
    ports.otherComputerPort.start();
    ports.batonPort.start();
    ports.batonPort.positionReportingOn();
}

// The main loop's own state: which display is shown, and when the next noise step is due.
class BatonMainLoop {
  public:
    BatonMainLoop(const BatonPorts& ports, ShellProgram& program, BatonCommands& commands,
                  NoiseMeasurement& noiseMeasurement)
        : ports(ports), program(program), commands(commands), noiseMeasurement(noiseMeasurement) {
        displayClock.setPeriod(kDisplayPeriodMs);
    }

    // Runs passes until the quit key.
    void run() {
        while (pass()) {
        }
    }

  private:
    enum class Display { None, Buffer, Position };

    // One pass; false when it read the quit key.
    bool pass() {
        spinIdle();
        const int key = commands.readShellKey();
        if (key == 'B' || key == 'P') {
            toggleDisplay(key == 'B' ? Display::Buffer : Display::Position);
        }
        if (key == kQuitKey) {
            return false;
        }
        drawDisplayWhenDue();
        // Baton events decoded here still see the previous pass's currentTime.
        ports.batonPort.pollInput();
        ports.otherComputerPort.poll();
        program.refreshTime();
        program.runProgramPass();
        stepNoiseMeasurement();
        return true;
    }

    void spinIdle() {
        while (idleCounter++ <= kIdleTurns) {
        }
        idleCounter = 0;
    }

    // The same key again turns its display off or back on; the other key switches straight
    // over and keeps the display on.
    void toggleDisplay(Display chosen) {
        active = display == chosen ? !active : true;
        display = chosen;
        if (active) {
            displayClock.reset();
        } else {
            std::cout << std::endl;  // ends the display's line
        }
    }

    void drawDisplayWhenDue() {
        if (!active || displayClock.expired() == 0) {
            return;
        }
        displayClock.reset();
        if (display == Display::Buffer) {
            printBufDisplay(ports.batonPort);
        } else {
            printPositionDisplay(ports.batonPort);
        }
    }

    void stepNoiseMeasurement() {
        if (noiseMeasurement.state == NoiseMeasurement::Idle || program.now() <= nextNoiseStep) {
            return;
        }
        nextNoiseStep = program.now() + kNoiseStepMs;
        noiseMeasurementStep(ports.batonPort, noiseMeasurement);
    }

    const BatonPorts& ports;
    ShellProgram& program;
    BatonCommands& commands;
    NoiseMeasurement& noiseMeasurement;
    PeriodClock displayClock;
    Display display = Display::None;
    bool active = false;
    // Volatile, so that the idle turns between passes are really run.
    volatile int idleCounter = 0;
    int nextNoiseStep = 0;
};

}  // namespace

BatonInterface::BatonInterface(const BatonPorts& ports, ShellProgram& program,
                               const std::function<void()>& silenceAll)
    : ports(ports), program(program), commands(ports, program, silenceAll, noiseMeasurement) {}

int BatonInterface::run() {
    // Keys unechoed and the ending signals caught before any device opens.
    platform::Console::standardInput();
    BatonMainLoop loop(ports, program, commands, noiseMeasurement);
    runStartup(ports);
    BatonCommands::printCommandMenu();
    program.startProgram();
    BatonLink::sendBareReporting(ports.batonPort, true);
    loop.run();
    BatonLink::sendBareReporting(ports.batonPort, false);
    program.stopProgram();
    std::cout << std::endl;
    return shellExitStatus();
}
