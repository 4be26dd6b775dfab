#pragma once

#include <functional>
#include <vector>

#include "shell/ShellProgram.h"
#include "toolkit/platform/Console.h"

constexpr int kQuitKey = 'Q';

// A key and what it does: the one shape of every table of keys, the shell's and the programs'.
struct KeyCommand {
    int key;
    std::function<void()> run;
};
using KeyCommands = std::vector<KeyCommand>;

// Runs the command of the key; false when the table has none.
bool runKeyCommand(const KeyCommands& commands, int key);

// What the S, X and Y keys do to a program's synthesizer; each toggle returns the new state.
struct SynthControls {
    std::function<void()> silence;
    std::function<int()> toggleOutputTrace;
    std::function<int()> toggleInputTrace;
};

// The commands every console has: ? and M print its two menus, D the program's description,
// S silences the synthesizer, X and Y toggle the MIDI traces and say the new state.
KeyCommands sharedCommands(ShellProgram& program, const SynthControls& synth,
                           void (*printCommandMenu)(), void (*printMoreCommands)());

// Never waits. Returns -1 when no key is waiting; otherwise reads one key code and returns it,
// after running its shell command, or, when it is none and not one of the loop keys the main
// loop acts on itself, after handing it to the program. A caught ending signal reads as the
// quit key, so the program leaves through its own closing steps.
int routeShellKey(platform::Console& console, const KeyCommands& commands, const char* loopKeys,
                  ShellProgram& program);

// 0, or 128 plus the number of the signal that ended the program, as shells report it.
int shellExitStatus();

// Ends the program at once, through exit, so that the global ports still reset their devices
// and the terminal is restored. For a signal that came while the program waited for an answer.
[[noreturn]] void endInterruptedProgram();
