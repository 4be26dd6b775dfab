#include "shell/PortCommand.h"

#include <iostream>

#include "toolkit/platform/MidiPlatform.h"

void PortCommand::run() const {
    std::cout << currentText << device() << std::endl;
    // A dialog with nothing to offer leaves the port as it is: closed, since the device a port
    // holds is always offered.
    const int chosen = dialog();
    if (chosen != platform::kNoDevice) {
        assign(chosen);
    }
    std::cout << changedText << device() << std::endl;
}
