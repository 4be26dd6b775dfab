#pragma once

#include <functional>
#include <vector>

#include "shell/ShellProgram.h"
#include "toolkit/platform/Console.h"

constexpr int kQuitKey = 'Q';

// A console's shell command: its key, and what it does.
struct ShellCommand {
    int key;
    std::function<void()> run;
};
using ShellCommands = std::vector<ShellCommand>;

// What the S, X and Y keys do to a program's synthesizer; each toggle returns the new state.
struct SynthControls {
    std::function<void()> silence;
    std::function<int()> toggleOutputTrace;
    std::function<int()> toggleInputTrace;
};

// The commands every console has: ? and M print its two menus, D the program's description,
// S silences the synthesizer, X and Y toggle the MIDI traces and say the new state.
ShellCommands sharedCommands(ShellProgram& program, const SynthControls& synth,
                             void (*printCommandMenu)(), void (*printMoreCommands)());

// Never waits. Returns -1 when no key is waiting; otherwise reads one key code and returns it,
// after running its shell command, or, when it is none and not one of the loop keys the main
// loop acts on itself, after handing it to the program. A caught ending signal reads as the
// quit key, so the program leaves through its own closing steps.
int routeShellKey(platform::Console& console, const ShellCommands& commands, const char* loopKeys,
                  ShellProgram& program);
