/*
 * Finds the function for a key in a table and lets the program have the keys that no table or loop
 * claims. A console builds its table from sharedCommands and calls routeShellKey on each turn of
 * its loop; a pending signal stands in for the quit key there and later sets the exit status.
 */
#include "shell/KeyRouting.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

const char* onOff(int flag) {
    return flag != 0 ? "ON." : "OFF.";
}

}  // namespace

// The program is held by reference and must outlive the table, while the synthesizer functions are
// copied into it.
KeyCommands sharedCommands(ShellProgram& program, const SynthControls& synth,
                           void (*printCommandMenu)(), void (*printMoreCommands)()) {
    return {
        {'?', printCommandMenu},
        {'M', printMoreCommands},
        {'D', [&program] { program.describeProgram(); }},
        {'S',
         [silence = synth.silence] {
             std::cout << "Silencing synthesizer ..." << std::flush;
             silence();
             std::cout << " done." << std::endl;
         }},
        {'X',
         [toggle = synth.toggleOutputTrace] {
             std::cout << "MIDI output trace is " << onOff(toggle()) << std::endl;
         }},
        {'Y',
         [toggle = synth.toggleInputTrace] {
             std::cout << "MIDI input trace is " << onOff(toggle()) << std::endl;
         }},
    };
}

bool runKeyCommand(const KeyCommands& commands, int key) {
    // The first entry for a key wins; a second one further down would not run.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [key](const KeyCommand& c) { return c.key == key; });
    if (command == commands.end()) {
        return false;
    }
    command->run();
    return true;
}

int routeShellKey(platform::Console& console, const KeyCommands& commands, const char* loopKeys,
                  ShellProgram& program) {
    // Tested before the keyboard, so that a signal ends the loop even when no key is waiting.
    if (platform::Console::pendingSignal() != 0) {
        return kQuitKey;
    }
    if (!console.keyWaiting()) {
        return -1;
    }
    const int key = console.readKey();
    if (!runKeyCommand(commands, key) &&
        std::string_view(loopKeys).find(static_cast<char>(key)) == std::string_view::npos) {
        program.handleProgramKey(key);
    }
    // A loop key comes back with nothing done.
    return key;
}

int shellExitStatus() {
    const int signal = platform::Console::pendingSignal();
    // An interrupt, signal 2, gives 130.
    return signal == 0 ? 0 : 128 + signal;
}

void endInterruptedProgram() {
    // The prompt that waited is left unanswered; the shell's own prompt starts on a new line.
    std::cout << std::endl;
    std::exit(shellExitStatus());
}
