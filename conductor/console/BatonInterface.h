#pragma once

#include <functional>

#include "conductor/baton/NoiseMeasurement.h"
#include "conductor/console/BatonCommands.h"
#include "conductor/console/BatonPortRoles.h"
#include "shell/PortArguments.h"
#include "shell/ShellProgram.h"

// The console of conductor, over the baton, the synthesizer and the other computer.
class BatonInterface {
  public:
    // silenceAll is the program's silence, for the S key. The ports named on the command line
    // (addBatonPortOptions) take the place of midi.def and the dialogs when there are any.
    BatonInterface(const BatonPorts& ports, ShellProgram& program,
                   const std::function<void()>& silenceAll, const PortArguments& named);

    // Start-up, the first menu, startProgram, position reporting on, then the main loop until
    // Q (or an ending signal); reporting off, stopProgram and a closing empty line. Returns the
    // exit status.
    int run();

  private:
    const BatonPorts ports;
    ShellProgram& program;
    const PortArguments& named;
    // The noise measurement that the V key requests and the main loop steps.
    NoiseMeasurement noiseMeasurement;
    BatonCommands commands;
};
