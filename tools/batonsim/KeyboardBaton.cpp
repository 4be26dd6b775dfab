/*
 * Turns key presses at the terminal into strikes and switch presses, or into command lines.
 * readAvailable takes the waiting keys one by one and hands each to play or, while a command line
 * is open, to typeCommand; whether the optional command holds a string decides which. A false from
 * either stops the reading at once and is passed up as the wish to quit.
 */
#include "tools/batonsim/KeyboardBaton.h"

#include <cctype>
#include <iostream>

const char* const KeyboardBaton::kKeyHelp =
    "keys: space strikes stick 1, Return stick 2, n next score, s silence, : a command, "
    "q quits";

namespace {

constexpr int kEscape = 0x1B;
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;

bool isReturn(int key) {
    return key == '\n' || key == '\r';
}

}  // namespace

KeyboardBaton::KeyboardBaton(SimulatedBaton& baton, CommandInterpreter& interpreter,
                             int strikeValue)
    : console(platform::Console::standardInput()),
      baton(baton),
      interpreter(interpreter),
      strikeValue(strikeValue) {}

bool KeyboardBaton::readAvailable() {
    while (console.keyWaiting()) {
        const int key = console.readKey();
        // Decided afresh for each key, as the one before may have opened or closed a line: in ":q"
        // the q is typed into the line and does not quit.
        if (!(command ? typeCommand(key) : play(key))) {
            return false;
        }
    }
    return true;
}

bool KeyboardBaton::play(int key) {
    if (key == ' ') {
        baton.strikeAtRest(1, strikeValue);
    } else if (isReturn(key)) {
        baton.strikeAtRest(2, strikeValue);
    } else if (key == ':') {
        command.emplace();
        std::cout << ':' << std::flush;
    } else {
        switch (std::tolower(key)) {
            case 'n':
                baton.pressSwitch(SimulatedBaton::kNextScoreSwitch);
                break;
            case 's':
                baton.pressSwitch(SimulatedBaton::kSilenceSwitch);
                break;
            case 'q':
                return false;
            default:
                break;
        }
    }
    return true;
}

// The terminal echoes nothing in key mode, so the line is shown as it is typed.
bool KeyboardBaton::typeCommand(int key) {
    if (isReturn(key) || key == kEscape) {
        std::cout << std::endl;
        // Copied before the reset, so that the next key goes to play again whatever execute
        // returns. Escape drops the line without running it.
        const std::string line = *command;
        command.reset();
        return key == kEscape || interpreter.execute(line);
    }
    if (key == kBackspace || key == kDelete) {
        if (!command->empty()) {
            command->pop_back();
            // A backspace moves the cursor without erasing, so a space covers the character and a
            // second backspace steps back over it.
            std::cout << "\b \b" << std::flush;
        }
    } else if (std::isprint(key)) {
        *command += static_cast<char>(key);
        std::cout << static_cast<char>(key) << std::flush;
    }
    return true;
}
