#include "conductor/console/BatonInterface.h"

#include <algorithm>
#include <iostream>

#include "conductor/baton/BareReporting.h"
#include "conductor/baton/BatonDisplays.h"
#include "conductor/console/BatonCommands.h"
#include "conductor/console/BatonPorts.h"
#include "conductor/console/BatonStartup.h"
#include "shell/KeyRouting.h"
#include "shell/ProgramClock.h"
#include "shell/ProgramHooks.h"
#include "shell/ShellExit.h"
#include "toolkit/PeriodClock.h"

NoiseMeasurement noiseMeasurement;

namespace {

constexpr int kDisplayPeriodMs = 200;
constexpr int kNoiseStepMs = 20;

// The main loop's own state: which display is shown, and when the next noise step is due.
class BatonMainLoop {
  public:
    BatonMainLoop() { displayClock.setPeriod(kDisplayPeriodMs); }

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
        const int key = readShellKey();
        if (key == 'B' || key == 'P') {
            toggleDisplay(key == 'B' ? Display::Buffer : Display::Position);
        }
        if (key == kQuitKey) {
            return key;
        }
        drawDisplayWhenDue();
        // Baton events decoded here still see the previous pass's currentTime.
        batonPort.pollInput();
        otherComputerPort.poll();
        currentTime = programClock.getTime();
        runProgramPass();
        stepNoiseMeasurement();
        return key;
    }

    // Until a key, a baton or other-computer message or an ending signal comes, or the next
    // display line, noise step or playback work is due.
    void waitForWork() const {
        std::int64_t deadline = deadlineAfter(programDueTime());
        if (active) {
            deadline = std::min(deadline, displayClock.counterAt(kDisplayPeriodMs));
        }
        if (noiseMeasurement.state != NoiseMeasurement::Idle) {
            deadline = std::min(deadline, deadlineAfter(nextNoiseStep));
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
            printBufDisplay(batonPort);
        } else {
            printPositionDisplay(batonPort);
        }
    }

    void stepNoiseMeasurement() {
        if (noiseMeasurement.state == NoiseMeasurement::Idle || currentTime <= nextNoiseStep) {
            return;
        }
        nextNoiseStep = currentTime + kNoiseStepMs;
        noiseMeasurementStep(batonPort, noiseMeasurement);
    }

    PeriodClock displayClock;
    Display display = Display::None;
    bool active = false;
    int nextNoiseStep = 0;
};

}  // namespace

int runBatonInterface() {
    // Keys unechoed and the ending signals caught before any device opens.
    platform::Console::standardInput();
    BatonMainLoop loop;
    runStartup();
    printCommandMenu();
    startProgram();
    sendBareReporting(batonPort, true);
    loop.run();
    sendBareReporting(batonPort, false);
    stopProgram();
    std::cout << std::endl;
    return shellExitStatus();
}
