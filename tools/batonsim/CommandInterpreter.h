#pragma once

#include <string>

#include "tools/batonsim/SimulatedBaton.h"

// The simulator's line-oriented commands: what a performer would do with the instrument.
class CommandInterpreter {
  public:
    static const char* const kCommandHelp;

    explicit CommandInterpreter(SimulatedBaton& baton) : baton(baton) {}

    // Runs one line; false when it asks the simulator to end. Mistakes are reported on the
    // error stream and change nothing.
    bool execute(const std::string& line);

  private:
    SimulatedBaton& baton;
};
