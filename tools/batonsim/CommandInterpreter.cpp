/*
 * Carries out one typed line at a time on baton. execute takes the first word as the command,
 * readNumbers turns the rest into integers, and fits checks their count and ranges before baton is
 * called. A bad line is reported on standard error and leaves baton alone, and execute still
 * returns true; only quit makes it return false.
 */
#include "tools/batonsim/CommandInterpreter.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

// The limits in this text are written out by hand; execute enforces its own through Argument
// values, so a changed range must be changed in both.
const char* const CommandInterpreter::kCommandHelp =
    "Commands on standard input, one per line:\n"
    "  strike STICK VALUE [X Y]   stick 1 or 2 reaches its trigger level with VALUE (0-127),\n"
    "                             at X, Y (0-127) or, without them, where the stick stands\n"
    "  move STICK X Y Z           the stick now stands at X, Y, Z (0-127); shown in the\n"
    "                             position reports while reporting is on\n"
    "  dial DIAL VALUE            dial 1-4 turned to VALUE (0-127)\n"
    "  switch CODE                switch event CODE (0 and 3 silence, 1 and 5 next score)\n"
    "  buf REGISTER VALUE         buf register 0-15 now holds VALUE (-32768 to 32767)\n"
    "  help                       this list\n"
    "  quit                       end the simulator\n"
    "Empty lines and lines starting with # are ignored.\n";

namespace {

// One expected number: the name shown in error messages and the lowest and highest values allowed.
struct Argument {
    const char* name;
    int low;
    int high;
};

// The words after the command, all numbers; false when one is not.
bool readNumbers(std::istringstream& words, std::vector<int>& values) {
    std::string word;
    while (words >> word) {
        std::size_t used = 0;
        try {
            // stoi stops at the first character that does not fit, and throws when there is no
            // number or it overflows an int. For 12x, used is 2 but the word has 3 characters, so
            // the word is refused; 12 is in values by then, so a caller must not use them after
            // false.
            values.push_back(std::stoi(word, &used));
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != word.size()) {
            std::cerr << "batonsim: \"" << word << "\" is not a number" << std::endl;
            return false;
        }
    }
    return true;
}

// True when the numbers are the expected arguments; otherwise says which one is wrong.
bool fits(const std::vector<int>& values, const std::vector<Argument>& expected) {
    // Checked first, because the loop below indexes both lists by position.
    if (values.size() != expected.size()) {
        std::cerr << "batonsim: expected " << expected.size() << " numbers; type help" << std::endl;
        return false;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Both bounds are allowed: for dial, 4 127 passes and 5 10 is refused with DIAL named.
        if (values[i] < expected[i].low || values[i] > expected[i].high) {
            std::cerr << "batonsim: " << expected[i].name << " must be from " << expected[i].low
                      << " to " << expected[i].high << std::endl;
            return false;
        }
    }
    return true;
}

const Argument kStick{"STICK", 1, 2};
const Argument kValue{"VALUE", 0, 127};
const Argument kX{"X", 0, 127};
const Argument kY{"Y", 0, 127};
const Argument kZ{"Z", 0, 127};

}  // namespace

bool CommandInterpreter::execute(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#') {
        return true;
    }
    std::vector<int> v;
    // Tested before the numbers are read, so quit works whatever follows it on the line.
    if (command == "quit") {
        return false;
    }
    if (!readNumbers(words, v)) {
        return true;
    }
    if (command == "help") {
        std::cout << kCommandHelp << std::flush;
    } else if (command == "strike" && v.size() == 2) {
        if (fits(v, {kStick, kValue})) {
            baton.strikeAtRest(v[0], v[1]);
        }
    } else if (command == "strike") {
        // Any count but two lands here, so strike 1 100 64 is told that 4 numbers are expected.
        if (fits(v, {kStick, kValue, kX, kY})) {
            baton.strike(v[0], v[1], v[2], v[3]);
        }
    } else if (command == "move") {
        if (fits(v, {kStick, kX, kY, kZ})) {
            baton.moveStick(v[0], v[1], v[2], v[3]);
        }
    } else if (command == "dial") {
        if (fits(v, {{"DIAL", 1, 4}, kValue})) {
            baton.turnDial(v[0], v[1]);
        }
    } else if (command == "switch") {
        if (fits(v, {{"CODE", 0, 127}})) {
            baton.pressSwitch(v[0]);
        }
    } else if (command == "buf") {
        // Registers count from 0, sticks and dials from 1; all are passed on as typed.
        if (fits(v, {{"REGISTER", 0, 15}, {"VALUE", -32768, 32767}})) {
            baton.setBufRegister(v[0], v[1]);
        }
    } else {
        std::cerr << "batonsim: unknown command \"" << command << "\"; type help" << std::endl;
    }
    return true;
}
