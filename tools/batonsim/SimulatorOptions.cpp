#include "tools/batonsim/SimulatorOptions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const char* const kUsage =
    "Usage: batonsim [options] INPUT OUTPUT\n"
    "A Radio Baton simulator: plays the instrument's side of its MIDI protocol.\n"
    "INPUT is read as the raw MIDI bytes the computer sends to the baton, OUTPUT receives the\n"
    "bytes the baton sends back (FIFOs, raw MIDI device nodes or files).\n"
    "It answers action commands, calibration dump and buf register requests, keeps a\n"
    "calibration that is uploaded to it, and sends position reports while reporting is on.\n"
    "Options:\n"
    "  --beat-ms N             stick 1 strikes by itself every N milliseconds\n"
    "  --beat-value V          trigger value of those strikes and of the --keys strikes, 0-127\n"
    "                          (default 100)\n"
    "  --report-ms N           milliseconds between position reports (default 20)\n"
    "  --from DEVICE           a MIDI controller plays the baton. DEVICE is a raw MIDI path (a\n"
    "                          FIFO, a node such as /dev/snd/midiC1D0, a serial line) or a\n"
    "                          system MIDI input (ALSA or JACK): its number, as the programs\n"
    "                          count inputs, its name or a part of its name\n"
    "  --stick2-keys LOW-HIGH  these keys strike stick 2 (default: every key strikes stick 1)\n"
    "  --silence-key KEY       this key presses the silence switch (default: none)\n"
    "  --dial N=CC             dial N (1-4) follows controller CC (defaults: DIALS)\n"
    "  --stick-cc AXIS=CC      controller CC moves a stick along AXIS: x1 y1 z1 x2 y2 z2\n"
    "  --map FILE              more rules for the controller, one a line (below)\n"
    "  --keys                  this terminal's keys play the baton, without Enter: space\n"
    "                          strikes stick 1, Return stick 2, n next score, s silence,\n"
    "                          : starts a command line, q quits\n"
    "  --help                  this text and the commands\n"
    "With --from, a note-on strikes stick 1 with its velocity as the trigger value, the\n"
    "sustain pedal (controller 64) going down moves on to the next score, and the dials\n"
    "follow their controllers, so a score's controller slots follow a wheel or faders.\n"
    "\n"
    "Conducting with a MIDI keyboard or drum pad: in one terminal\n"
    "  mkfifo /tmp/to-baton /tmp/from-baton\n"
    "  batonsim --from 'nanoKEY' --silence-key 36 /tmp/to-baton /tmp/from-baton\n"
    "and in another\n"
    "  KOVEX_MIDI_API=none KOVEX_MIDI_OUT='baton=/tmp/to-baton;synth=/tmp/synth.mid' \\\n"
    "      KOVEX_MIDI_IN='baton=/tmp/from-baton' conductor\n"
    "With the computer keyboard instead, start batonsim with --keys in place of --from.\n"
    "\n";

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

struct TextOption {
    const char* name;
    std::string SimulatorOptions::*field;
};

const TextOption kTextOptions[] = {
    {"--from", &SimulatorOptions::fromDevice},
    {"--map", &SimulatorOptions::mapPath},
};

const char* const kControlOptions[] = {"--stick2-keys", "--silence-key", "--dial", "--stick-cc"};

template <class Option, std::size_t N>
const Option* findOption(const Option (&options)[N], const std::string& name) {
    for (const Option& option : options) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

bool isControlOption(const std::string& name) {
    return std::find(std::begin(kControlOptions), std::end(kControlOptions), name) !=
           std::end(kControlOptions);
}

// The controller rule an option stands for; in "--dial 2=74" and "--stick-cc x1=16" the
// word before "=" is the target and the number after it the controller.
std::string controlRule(const std::string& name, const std::string& value) {
    if (name == "--stick2-keys") {
        return "note " + value + " strike 2";
    }
    if (name == "--silence-key") {
        return "note " + value + " silence";
    }
    const std::size_t equals = value.find('=');
    const std::string target = value.substr(0, equals);
    const std::string controller = equals == std::string::npos ? "" : value.substr(equals + 1);
    return "cc " + controller + (name == "--dial" ? " dial " : " ") + target;
}

// The command line as read, before it is checked as a whole.
struct Gathered {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> controlRules;  // the option as given, its rule
    std::array<bool, 4> dialsChosen{};
};

// Takes the argument at i, and its value if it has one. False, having said why, when it
// cannot be used.
bool takeArgument(SimulatorOptions& options, int argc, char** argv, int& i, Gathered& gathered) {
    const std::string argument = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    const NumberOption* number = findOption(kNumberOptions, argument);
    const TextOption* text = findOption(kTextOptions, argument);
    if (text != nullptr || isControlOption(argument)) {
        if (value == nullptr || *value == '\0') {
            std::cerr << "batonsim: " << argument << " needs a value; try --help" << std::endl;
            return false;
        }
        ++i;
    }
    if (argument == "--help") {
        options.help = true;
    } else if (argument == "--keys") {
        options.keys = true;
    } else if (number != nullptr) {
        return parseNumber(*number, i + 1 < argc ? argv[++i] : nullptr, options.*(number->field));
    } else if (text != nullptr) {
        options.*(text->field) = value;
    } else if (isControlOption(argument)) {
        gathered.controlRules.emplace_back(argument + " " + value, controlRule(argument, value));
        // A dial out of range is refused with the rest of the rule.
        const int dial = argument == "--dial" ? std::atoi(value) : 0;
        if (dial >= 1 && dial <= 4) {
            gathered.dialsChosen[dial - 1] = true;
        }
    } else if (argument.rfind("--", 0) == 0) {
        std::cerr << "batonsim: unknown option " << argument << "; try --help" << std::endl;
        return false;
    } else {
        gathered.paths.push_back(argument);
    }
    return true;
}

bool buildControls(SimulatorOptions& options, const Gathered& gathered) {
    if (options.fromDevice.empty() &&
        (!gathered.controlRules.empty() || !options.mapPath.empty())) {
        const std::string option =
            options.mapPath.empty() ? gathered.controlRules[0].first : "--map";
        std::cerr << "batonsim: " << option
                  << " maps the controller of --from; give --from DEVICE too" << std::endl;
        return false;
    }
    options.controls.addDefaultRules(gathered.dialsChosen);
    for (const auto& [option, rule] : gathered.controlRules) {
        const std::string error = options.controls.addRule(rule);
        if (!error.empty()) {
            std::cerr << "batonsim: " << option << ": " << error << std::endl;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string SimulatorOptions::usage() {
    std::string dials;
    for (std::size_t dial = 0; dial < ControllerMap::kDefaultDialControllers.size(); ++dial) {
        dials += (dial > 0 ? " " : "") + std::to_string(dial + 1) + "=" +
                 std::to_string(ControllerMap::kDefaultDialControllers[dial]);
    }
    std::string text = kUsage;
    text.replace(text.find("DIALS"), 5, dials);
    return text + ControllerMap::kRuleHelp;
}

bool SimulatorOptions::parse(int argc, char** argv) {
    Gathered gathered;
    for (int i = 1; i < argc && !help; ++i) {
        if (!takeArgument(*this, argc, argv, i, gathered)) {
            return false;
        }
    }
    if (help) {
        return true;
    }
    if (gathered.paths.size() != 2) {
        std::cerr << "batonsim: give one INPUT and one OUTPUT path; try --help" << std::endl;
        return false;
    }
    inputPath = gathered.paths[0];
    outputPath = gathered.paths[1];
    return buildControls(*this, gathered);
}
