/*
 * Turns a program's arguments into calls of the setters it registered, and composes the help text
 * from the same option list. A program first registers its options and their dependencies, then
 * calls parse, which walks the words once and runs each option's setter as soon as it is read, so
 * options before a faulty one have already taken effect. An empty result from parse means go on; a
 * number is the exit status to end with, 0 after help or version and 2 after a usage error.
 */
#include "shell/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

// The options column of the help text is as wide as the longest option and its argument.
std::size_t columnWidth(const std::vector<std::string>& entries) {
    std::size_t width = 0;
    for (const std::string& entry : entries) {
        width = std::max(width, entry.size());
    }
    return width + 2;
}

// Moves `at` past a run of digits and tells whether there was at least one.
bool digitsAt(const std::string& text, std::size_t& at) {
    const std::size_t first = at;
    // isdigit is undefined for negative values, which a plain char above 127 may have; hence the
    // cast.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    return at > first;
}

// A range's ends as they are typed: 0.5, not 0.500000.
std::string shown(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

}  // namespace

CommandLine::CommandLine(std::string program, About about)
    : program(std::move(program)), about(std::move(about)) {
    // The setters are empty because readOption answers these two itself, before it would call one.
    // Registering them puts them at the head of the help and lets find know them.
    flag(kHelp, "print this help and exit", [] {});
    flag(kVersion, "print the program's name and version and exit", [] {});
}

CommandLine::CommandLine(std::string program, std::string helpText)
    : CommandLine(std::move(program), About{}) {
    this->helpText = std::move(helpText);
}

void CommandLine::flag(const std::string& name, const std::string& help,
                       std::function<void()> set) {
    options.push_back({name, "", help, [set = std::move(set)](const std::string&) {
                           set();
                           return true;
                       }});
}

// The setter returns false to refuse a value and must print the reason itself: readOption then
// ends with status 2 without a word of its own.
void CommandLine::value(const std::string& name, const std::string& argument,
                        const std::string& help, std::function<bool(const std::string&)> set) {
    options.push_back({name, argument, help, std::move(set)});
}

void CommandLine::number(const std::string& name, const std::string& argument,
                         const std::string& help, const Range& range,
                         std::function<void(double)> set) {
    // The setter holds this object's address for its error message, so the CommandLine must stay
    // in place until parsing is over.
    value(name, argument, help, [this, name, range, set = std::move(set)](const std::string& text) {
        const std::optional<double> read = number(text, range.whole);
        // Both ends of the range are allowed.
        if (read && *read >= range.low && *read <= range.high) {
            set(*read);
            return true;
        }
        usageError(name + " takes " + range.what + " from " + shown(range.low) + " to " +
                   shown(range.high) + ", not \"" + text + "\"");
        return false;
    });
}

// Read by hand, as strtod would also take blanks, hexadecimal, exponents and "inf".
std::optional<double> CommandLine::number(const std::string& text, bool whole) {
    std::size_t at = text.rfind('-', 0) == 0 ? 1 : 0;
    const bool integral = digitsAt(text, at);
    const bool pointed = !whole && at < text.size() && text[at] == '.';
    // The index steps over the point only when there is one. "-0.5" and ".5" pass; "5." fails for
    // want of digits after the point, and "2.5" fails when a whole number is asked for, as the
    // text is not used up.
    const bool fraction = pointed && digitsAt(text, ++at);
    if (at != text.size() || (pointed ? !fraction : !integral)) {
        return std::nullopt;
    }
    return std::strtod(text.c_str(), nullptr);
}

void CommandLine::dependsOn(const std::string& dependent, const std::string& needed) {
    dependents.emplace_back(dependent, needed);
}

const CommandLine::Option* CommandLine::find(const std::string& name) const {
    const std::string longName = name == "-h" ? kHelp : name == "-V" ? kVersion : name;
    for (const Option& option : options) {
        if (option.name == longName) {
            return &option;
        }
    }
    return nullptr;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
            // A lone "-" is an operand too, being shorter than two characters.
            operandList.push_back(argument);
        } else if (argument == "--") {
            operandsOnly = true;
        } else if (const std::optional<int> status = readOption(argc, argv, i)) {
            // readOption moves i on when it takes the next word as a value, so that word is not
            // read again here.
            return status;
        }
    }
    // Checked only after the last word, so the two options may come in either order.
    return checkDependents();
}

std::optional<int> CommandLine::checkDependents() const {
    for (const auto& [dependent, needed] : dependents) {
        if (givenNames.count(dependent) != 0 && givenNames.count(needed) == 0) {
            return usageError(dependent + " works only with " + needed + "; give both");
        }
    }
    return std::nullopt;
}

std::optional<int> CommandLine::readOption(int argc, char** argv, int& i) {
    const std::string argument = argv[i];
    // A value may also follow its option after "=", as in --record=take1.mid.
    const std::size_t equals =
        argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    const bool joined = equals != std::string::npos;
    const Option* option = find(argument.substr(0, equals));
    // A flag given a value, as in --check=1, is refused like an unknown name.
    if (option == nullptr || (joined && option->argument.empty())) {
        return usageError("unknown option " + argument);
    }
    if (option->name == kHelp) {
        printHelp();
        return 0;
    }
    if (option->name == kVersion) {
        std::cout << program << " (Kovex) " << KOVEX_VERSION << std::endl;
        return 0;
    }
    if (!joined && !option->argument.empty() && i + 1 == argc) {
        return usageError(option->name + " needs " + option->argument);
    }
    // The next word is taken whatever it looks like, so a negative number such as -5 can be a
    // value.
    const std::string value = joined                     ? argument.substr(equals + 1)
                              : option->argument.empty() ? ""
                                                         : argv[++i];
    if (!option->argument.empty() && value.empty()) {
        return usageError(option->name + " needs " + option->argument + ", not an empty word");
    }
    // The long name is stored even if the short form was typed, so dependsOn must be given long
    // names.
    givenNames.insert(option->name);
    return option->set(value) ? std::nullopt : std::optional<int>(2);
}

int CommandLine::usageError(const std::string& message) const {
    std::cerr << program << ": " << message << "; try '" << program << " --help'" << std::endl;
    return 2;
}

void CommandLine::printHelp() const {
    if (!helpText.empty()) {
        std::cout << helpText << std::flush;
        return;
    }
    // Entries run parallel to the options, one each in the same order; the loop below pairs them
    // by index. With the two built-in options alone, "-V, --version" is the longest at 13
    // characters, so the column is 15 wide.
    std::vector<std::string> entries;
    for (const Option& option : options) {
        const std::string shortName = option.name == kHelp      ? "-h, "
                                      : option.name == kVersion ? "-V, "
                                                                : "    ";
        entries.push_back(shortName + option.name +
                          (option.argument.empty() ? "" : " " + option.argument));
    }
    const std::size_t width = columnWidth(entries);
    std::cout << "Usage: " << program << " " << about.synopsis << "\n"
              << about.description << "\n\nOptions:\n";
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::cout << "  " << std::left << std::setw(static_cast<int>(width)) << entries[i]
                  << options[i].help << "\n";
    }
    for (const auto& [title, text] : about.sections) {
        std::cout << "\n" << title << ":\n" << text;
    }
    std::cout << std::flush;
}
