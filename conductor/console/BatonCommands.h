#pragma once

#include <functional>

#include "conductor/baton/NoiseMeasurement.h"
#include "conductor/console/BatonPortRoles.h"
#include "shell/KeyRouting.h"
#include "shell/ShellProgram.h"

// The keys the main loop acts on itself: the buf display, the position display and quit.
constexpr const char* kLoopKeys = "BPQ";

// The baton interface's key read. Its shell commands test and adjust the baton, choose the
// ports, switch the traces and print the menus; B, P and Q are the main loop's own keys; every
// other key goes to the program. S calls the program's silence.
class BatonCommands {
  public:
    BatonCommands(const BatonPorts& ports, ShellProgram& program,
                  const std::function<void()>& silenceAll, NoiseMeasurement& noiseMeasurement);
    BatonCommands(const BatonCommands&) = delete;
    BatonCommands& operator=(const BatonCommands&) = delete;

    int readShellKey();
    static void printCommandMenu();
    static void printMoreCommands();

  private:
    ShellProgram& program;
    KeyCommands commands;
};
