/*
 * Gives the ports their devices, from the MIDI configuration when that is read and otherwise role
 * by role, then searches the calibration before either port is started.
 */
#include "shell/BatonStartup.h"

#include "conductor/baton/CalibrationSearch.h"
#include "shell/BatonPortRoles.h"
#include "shell/BatonPorts.h"
#include "shell/MidiConfig.h"

namespace {

void choosePorts() {
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(role->chooseDevice());
    }
}

}  // namespace

void runStartup() {
    if (!readMidiConfig()) {
        choosePorts();
    }
    searchCalibrationAtStartup(batonPort);
    otherComputerPort.start();
    batonPort.start();
    batonPort.positionReportingOn();
}
