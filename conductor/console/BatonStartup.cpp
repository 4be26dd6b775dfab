/*
 * Gives the ports their devices, from midi.def or a dialog per role, before the calibration search
 * and the starts that use them.
 */
#include "conductor/console/BatonStartup.h"

#include "conductor/baton/CalibrationSearch.h"
#include "conductor/console/BatonPortRoles.h"
#include "conductor/console/BatonPorts.h"
#include "conductor/console/MidiConfig.h"

namespace {

void choosePorts() {
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(role->chooseDevice());
    }
}

}  // namespace

void runStartup() {
    // False means no port was touched, so the dialogs go through all five.
    if (!readMidiConfig()) {
        choosePorts();
    }
    searchCalibrationAtStartup(batonPort);
    otherComputerPort.start();
    batonPort.start();
    batonPort.positionReportingOn();
}
