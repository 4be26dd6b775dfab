#pragma once

#include "toolkit/platform/Console.h"

constexpr int kQuitKey = 'Q';

// Runs the shell command of a key and says so; false when the key is no command.
using ShellCommand = bool (*)(int key);

// Never waits. Returns -1 when no key is waiting; otherwise reads one key code and returns it,
// after running its shell command, or, when it is none and not one of the loop keys the main
// loop acts on itself, after handing it to handleProgramKey. A caught ending signal reads as the
// quit key, so the program leaves through its own closing steps.
int routeShellKey(platform::Console& console, ShellCommand runCommand, const char* loopKeys);
