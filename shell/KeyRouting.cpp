#include "shell/KeyRouting.h"

#include <string_view>

#include "shell/ProgramHooks.h"

int routeShellKey(platform::Console& console, ShellCommand runCommand, const char* loopKeys) {
    if (platform::Console::pendingSignal() != 0) {
        return kQuitKey;
    }
    if (!console.keyWaiting()) {
        return -1;
    }
    const int key = console.readKey();
    if (runCommand(key)) {
        return key;
    }
    if (std::string_view(loopKeys).find(static_cast<char>(key)) == std::string_view::npos) {
        handleProgramKey(key);
    }
    return key;
}
