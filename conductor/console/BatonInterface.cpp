#include "conductor/console/BatonInterface.h"

#include <algorithm>
#include <iostream>

#include "conductor/baton/BatonDisplays.h"
#include "conductor/baton/BatonLink.h"
#include "conductor/baton/CalibrationSearch.h"
#include "conductor/console/MidiConfig.h"
#include "shell/DeviceOptions.h"
#include "toolkit/PeriodClock.h"
#include "toolkit/platform/RealTime.h"

namespace {

constexpr int kDisplayPeriodMs = 200;
constexpr int kNoiseStepMs = 20;

// A role with no device to take keeps its port closed.
void take(const BatonPorts& ports, const BatonPortRole& role, int device) {
    if (device != platform::kNoDevice) {
        role.assign(ports, device);
    }
}

void choosePorts(const BatonPorts& ports) {
    for (const BatonPortRole* role : batonPortRoles) {
        take(ports, *role, role->chooseDevice(ports));
    }
}

// As midi.def's are: every line first, then the ports in the same order.
void takeNamedPorts(const BatonPorts& ports, const PortArguments& named) {
    named.printPorts();
    for (int i = 0; i < kBatonPortRoles; ++i) {
        take(ports, *batonPortRoles[i], named.device(i));
    }
}

// The ports from the command line, else from midi.def, else from five dialogs; the calibration
// from calib.def, else from the baton itself; both inputs started, the other computer's first;
// position reporting on.
void runStartup(const BatonPorts& ports, const PortArguments& named) {
    if (named.given()) {
        takeNamedPorts(ports, named);
    } else if (!readMidiConfig(ports)) {
        printNoDeviceHint("conductor");
        choosePorts(ports);
    }
    const bool calibrated = searchCalibrationAtStartup(ports.batonPort);
    ports.otherComputerPort.start();
    ports.batonPort.start();
    // The baton answers a dump request at once, and what reaches an input before it starts is
    // lost, so the request waits for the input; the baton still sees it before reporting on.
    if (!calibrated) {
        ports.batonPort.requestCalibrationDump();
    }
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

    // Runs passes until the quit key, sleeping between two until there is work for the next.
    void run() {
        int key = -1;
        do {
            // A key may have more behind it, already buffered.
            if (key == -1) {
                waitForWork();
            }
            key = pass();
        } while (key != kQuitKey);
    }

  private:
    enum class Display { None, Buffer, Position };

    // One pass; the key it read, or -1.
    int pass() {
        const int key = commands.readShellKey();
        if (key == 'B' || key == 'P') {
            toggleDisplay(key == 'B' ? Display::Buffer : Display::Position);
        }
        if (key == kQuitKey) {
            return key;
        }
        drawDisplayWhenDue();
        // Baton events decoded here still see the previous pass's currentTime.
        ports.batonPort.pollInput();
        ports.otherComputerPort.poll();
        program.refreshTime();
        program.runProgramPass();
        stepNoiseMeasurement();
        ports.batonPort.printDeviceChange();
        ports.synthOut.printDeviceChange();
        ports.otherComputerPort.printDeviceChange();
        return key;
    }

    // Until a key, a baton or other-computer message or an ending signal comes, or the next
    // display line, noise step or playback work is due.
    void waitForWork() const {
        double deadline = program.deadlineAt(program.programWakeTime());
        if (active) {
            deadline = std::min(deadline, displayClock.counterAt(kDisplayPeriodMs));
        }
        if (noiseMeasurement.state != NoiseMeasurement::Idle) {
            deadline = std::min(deadline, program.deadlineAfter(nextNoiseStep));
        }
        platform::Console::standardInput().waitForInput(deadline);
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
    int nextNoiseStep = 0;
};

}  // namespace

BatonInterface::BatonInterface(const BatonPorts& ports, ShellProgram& program,
                               const std::function<void()>& silenceAll, const PortArguments& named)
    : ports(ports),
      program(program),
      named(named),
      commands(ports, program, silenceAll, noiseMeasurement) {}

int BatonInterface::run() {
    // Keys unechoed and the ending signals caught before any device opens.
    platform::Console::standardInput();
    BatonMainLoop loop(ports, program, commands, noiseMeasurement);
    runStartup(ports, named);
    BatonCommands::printCommandMenu();
    program.startProgram();
    BatonLink::sendBareReporting(ports.batonPort, true);
    // Only now: the start-up's dialogs and the services it opened run at the ordinary class.
    platform::enterRealTime();
    loop.run();
    BatonLink::sendBareReporting(ports.batonPort, false);
    program.stopProgram();
    std::cout << std::endl;
    return shellExitStatus();
}
