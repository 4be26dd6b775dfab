#include "tools/batonsim/SimulatorOptions.h"

#include <cstdlib>
#include <iostream>

#include "shell/CommandLine.h"
#include "tools/batonsim/CommandInterpreter.h"

namespace {

const char* const kDescription =
    "A Radio Baton simulator: plays the instrument's side of its MIDI protocol.\n"
    "INPUT is read as the raw MIDI bytes the computer sends to the baton, OUTPUT receives the\n"
    "bytes the baton sends back (FIFOs, raw MIDI device nodes or files).\n"
    "It answers action commands, calibration dump and buf register requests, keeps a\n"
    "calibration that is uploaded to it, and sends position reports while reporting is on.";

struct NumberOption {
    const char* name;
    const char* help;
    int low;
    int high;
    int SimulatorOptions::*field;
};

const NumberOption kNumberOptions[] = {
    {"--beat-ms", "stick 1 strikes by itself every N milliseconds", 1, 60000,
     &SimulatorOptions::beatMs},
    {"--beat-value", "trigger value of those strikes, 0-127 (default 100)", 0, 127,
     &SimulatorOptions::beatValue},
    {"--report-ms", "milliseconds between position reports (default 20)", 1, 60000,
     &SimulatorOptions::reportMs},
};

bool parseNumber(const NumberOption& option, const std::string& text, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < option.low || number > option.high) {
        std::cerr << "batonsim: " << option.name << " needs a number from " << option.low << " to "
                  << option.high << std::endl;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

std::optional<int> SimulatorOptions::parse(int argc, char** argv) {
    CommandLine line("batonsim", {"[OPTION]... INPUT OUTPUT",
                                  kDescription,
                                  {{"Commands", CommandInterpreter::kCommandHelp}}});
    for (const NumberOption& option : kNumberOptions) {
        line.value(option.name, "N", option.help, [this, &option](const std::string& text) {
            return parseNumber(option, text, this->*(option.field));
        });
    }
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    if (line.operands().size() != 2) {
        return line.usageError("give one INPUT and one OUTPUT path");
    }
    inputPath = line.operands()[0];
    outputPath = line.operands()[1];
    return std::nullopt;
}
