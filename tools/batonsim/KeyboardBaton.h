#pragma once

#include <optional>
#include <string>

#include "toolkit/platform/Console.h"
#include "tools/batonsim/CommandInterpreter.h"
#include "tools/batonsim/SimulatedBaton.h"

// --keys: the computer keyboard as the baton, a key at a time without Enter. Space strikes
// stick 1 and Return stick 2; n presses the next-score switch and s the silence switch; after
// ":" the keys type a command line, echoed, until Return runs it; q quits. The platform's
// console holds the terminal in key mode and gives it back on every way out.
class KeyboardBaton {
  public:
    static const char* const kKeyHelp;

    KeyboardBaton(SimulatedBaton& baton, CommandInterpreter& interpreter, int strikeValue);

    // Plays every key that is waiting; false when one of them quits.
    bool readAvailable();

  private:
    bool play(int key);
    bool typeCommand(int key);

    platform::Console& console;
    SimulatedBaton& baton;
    CommandInterpreter& interpreter;
    int strikeValue;
    std::optional<std::string> command;  // the command line being typed, if any
};
