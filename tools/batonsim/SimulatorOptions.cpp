#include "tools/batonsim/SimulatorOptions.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

const char* const SimulatorOptions::kUsage =
    "Usage: batonsim [options] INPUT OUTPUT\n"
    "A Radio Baton simulator: plays the instrument's side of its MIDI protocol.\n"
    "INPUT is read as the raw MIDI bytes the computer sends to the baton, OUTPUT receives the\n"
    "bytes the baton sends back (FIFOs, raw MIDI device nodes or files).\n"
    "It answers action commands, calibration dump and buf register requests, keeps a\n"
    "calibration that is uploaded to it, and sends position reports while reporting is on.\n"
    "Options:\n"
    "  --beat-ms N      stick 1 strikes by itself every N milliseconds\n"
    "  --beat-value V   trigger value of those strikes, 0-127 (default 100)\n"
    "  --report-ms N    milliseconds between position reports (default 20)\n"
    "  --help           this text and the commands\n";

namespace {

struct NumberOption {
    const char* name;
    int low;
    int high;
    int SimulatorOptions::*field;
};

const NumberOption kNumberOptions[] = {
    {"--beat-ms", 1, 60000, &SimulatorOptions::beatMs},
    {"--beat-value", 0, 127, &SimulatorOptions::beatValue},
    {"--report-ms", 1, 60000, &SimulatorOptions::reportMs},
};

const NumberOption* findNumberOption(const char* argument) {
    for (const NumberOption& option : kNumberOptions) {
        if (std::strcmp(option.name, argument) == 0) {
            return &option;
        }
    }
    return nullptr;
}

bool parseNumber(const NumberOption& option, const char* text, int& value) {
    char* end = nullptr;
    const long number = text != nullptr ? std::strtol(text, &end, 10) : 0;
    if (text == nullptr || *text == '\0' || *end != '\0' || number < option.low ||
        number > option.high) {
        std::cerr << "batonsim: " << option.name << " needs a number from " << option.low << " to "
                  << option.high << std::endl;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

bool SimulatorOptions::parse(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0) {
            help = true;
            return true;
        }
        if (const NumberOption* option = findNumberOption(argument)) {
            const char* text = i + 1 < argc ? argv[++i] : nullptr;
            if (!parseNumber(*option, text, this->*(option->field))) {
                return false;
            }
        } else if (std::strncmp(argument, "--", 2) == 0) {
            std::cerr << "batonsim: unknown option " << argument << "; try --help" << std::endl;
            return false;
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2) {
        std::cerr << "batonsim: give one INPUT and one OUTPUT path; try --help" << std::endl;
        return false;
    }
    inputPath = paths[0];
    outputPath = paths[1];
    return true;
}
