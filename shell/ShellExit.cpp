#include "shell/ShellExit.h"

#include <cstdlib>
#include <iostream>

#include "toolkit/platform/Console.h"

int shellExitStatus() {
    const int signal = platform::Console::pendingSignal();
    return signal == 0 ? 0 : 128 + signal;
}

void endInterruptedProgram() {
    // The prompt that waited is left unanswered; the shell's own prompt starts on a new line.
    std::cout << std::endl;
    std::exit(shellExitStatus());
}
