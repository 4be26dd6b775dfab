/*
 * Keeps the options in one table, where a flag is an entry with an empty argument name, and reads
 * argv against it from left to right. The constructor enters help and version first; parse then
 * hands each dashed argument to readOption, which looks it up and calls its set function, and
 * keeps the others as operands. A program must add its options before parse. The set functions run
 * as their options are met, so those before a bad argument have already taken effect.
 */
#include "shell/CommandLine.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

namespace {

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

// The options column of the help text is as wide as the longest option and its argument.
std::size_t columnWidth(const std::vector<std::string>& entries) {
    std::size_t width = 0;
    for (const std::string& entry : entries) {
        width = std::max(width, entry.size());
    }
    // Two blanks part the longest entry from its help.
    return width + 2;
}

}  // namespace

CommandLine::CommandLine(std::string program, About about)
    : program(std::move(program)), about(std::move(about)) {
    // The empty functions here and below are never called: readOption answers both names itself
    // before it comes to set.
    flag(kHelp, "print this help and exit", [] {});
    flag(kVersion, "print the program's name and version and exit", [] {});
}

CommandLine::CommandLine(std::string program, std::string helpText)
    : CommandLine(std::move(program), About{}) {
    this->helpText = std::move(helpText);
}

void CommandLine::flag(const std::string& name, const std::string& help,
                       std::function<void()> set) {
    // The wrapper drops the unused value and reports success, so that flags and valued options
    // share one table.
    options.push_back({name, "", help, [set = std::move(set)](const std::string&) {
                           set();
                           return true;
                       }});
}

void CommandLine::value(const std::string& name, const std::string& argument,
                        const std::string& help, std::function<bool(const std::string&)> set) {
    options.push_back({name, argument, help, std::move(set)});
}

const CommandLine::Option* CommandLine::find(const std::string& name) const {
    // Short names are turned into long ones here, so the table needs no second name.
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
        // A lone dash and an empty argument are operands; after "--" a dashed argument is one too.
        if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
            operandList.push_back(argument);
        } else if (argument == "--") {
            operandsOnly = true;
        } else if (const std::optional<int> status = readOption(argc, argv, i)) {
            return status;
        }
    }
    return std::nullopt;
}

// The index is a reference: taking a value from the next argument moves it, so parse does not read
// that value again.
std::optional<int> CommandLine::readOption(int argc, char** argv, int& i) {
    const std::string argument = argv[i];
    // A value may also follow its option after "=", as in --record=take1.mid.
    const std::size_t equals =
        argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    const bool joined = equals != std::string::npos;
    // Without "=" the position is npos and substr gives the whole argument; --record=take1.mid
    // looks up --record.
    const Option* option = find(argument.substr(0, equals));
    // A flag given a value, as in --help=x, is refused like an unknown name.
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
    // This must come before the value is fetched, since the step past the last argument would
    // reach the null pointer that ends argv.
    if (!joined && !option->argument.empty() && i + 1 == argc) {
        return usageError(option->name + " needs " + option->argument);
    }
    // The next argument is taken even when it starts with a dash, so -1 can be a value.
    const std::string value = joined                     ? argument.substr(equals + 1)
                              : option->argument.empty() ? ""
                                                         : argv[++i];
    // By its contract set has already told the user what was wrong, so only the status is left to
    // give.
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
    std::vector<std::string> entries;
    for (const Option& option : options) {
        // Four blanks stand for a missing short name, to keep the long names in line.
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
