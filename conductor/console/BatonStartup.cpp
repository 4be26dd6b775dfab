#include "conductor/console/BatonStartup.h"

#include "conductor/baton/CalibrationSearch.h"
#include "conductor/console/BatonPortRoles.h"
#include "conductor/console/MidiConfig.h"

namespace {

void choosePorts(const BatonPorts& ports) {
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(ports, role->chooseDevice());
    }
}

}  // namespace

void runStartup(const BatonPorts& ports) {
    if (!readMidiConfig(ports)) {
        choosePorts(ports);
    }
    searchCalibrationAtStartup(ports.batonPort);
    ports.otherComputerPort.start();
    ports.batonPort.start();
    ports.batonPort.positionReportingOn();
}
