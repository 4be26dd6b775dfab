/*
 * Turns the simulator's command line into a filled SimulatorOptions. Small option tables are
 * registered with the shared CommandLine, whose callbacks write number and text values straight
 * into the fields, while the controller options are only rewritten as rule text and gathered.
 * After the parse has succeeded and exactly two paths are there, the default rules go into the
 * controller map and the gathered ones after them. The help text is put together from a fixed
 * text, the map's default dials and the help on rules and commands.
 */
#include "tools/batonsim/SimulatorOptions.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "shell/CommandLine.h"
#include "tools/batonsim/CommandInterpreter.h"

namespace {

// The word DIALS stands for the default dial controllers, which usage() puts in its place. It has
// to stay in the text, and its first occurrence in capitals is the one replaced.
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
    "  --check                 check the options, the map and the controller, then exit\n"
    "  -h, --help              this text and the commands\n"
    "  -V, --version           the name and version\n"
    "With --from, a note-on strikes stick 1 with its velocity as the trigger value, the\n"
    "sustain pedal (controller 64) going down moves on to the next score, and the dials\n"
    "follow their controllers, so a score's controller slots follow a wheel or faders.\n"
    "The inputs that --from counts come from KOVEX_MIDI_IN, then the system's service\n"
    "(KOVEX_MIDI_API, JACK_DEFAULT_SERVER), as 'conductor --list-devices' lists them.\n"
    "\n"
    "Conducting with a MIDI keyboard or drum pad: in one terminal\n"
    "  mkfifo /tmp/to-baton /tmp/from-baton\n"
    "  batonsim --from 'nanoKEY' --silence-key 36 /tmp/to-baton /tmp/from-baton\n"
    "and in another\n"
    "  KOVEX_MIDI_API=none KOVEX_MIDI_OUT='baton=/tmp/to-baton;synth=/tmp/synth.mid' \\\n"
    "      KOVEX_MIDI_IN='baton=/tmp/from-baton' conductor\n"
    "With the computer keyboard instead, start batonsim with --keys in place of --from.\n"
    "\n";

// The field is a pointer to member, so one constant table serves whichever SimulatorOptions object
// is being parsed.
struct NumberOption {
    const char* name;
    double low;
    double high;
    int SimulatorOptions::*field;
};

// The range of --beat-ms starts at 1 while the field's default is 0, no steady beat, so leaving
// the option out is the way to have none.
const NumberOption kNumberOptions[] = {
    {"--beat-ms", 1, 60000, &SimulatorOptions::beatMs},
    {"--beat-value", 0, 127, &SimulatorOptions::beatValue},
    {"--report-ms", 1, 60000, &SimulatorOptions::reportMs},
};

struct TextOption {
    const char* name;
    std::string SimulatorOptions::*field;
};

// Both texts are stored as given; whether the map loads and the device opens shows only in run(),
// after the parse.
const TextOption kTextOptions[] = {
    {"--from", &SimulatorOptions::fromDevice},
    {"--map", &SimulatorOptions::mapPath},
};

// A name added here needs its own branch in controlRule too, or it is treated there as --stick-cc
// is.
const char* const kControlOptions[] = {"--stick2-keys", "--silence-key", "--dial", "--stick-cc"};

// The controller rule an option stands for; in "--dial 2=74" and "--stick-cc x1=16" the
// word before "=" is the target and the number after it the controller.
std::string controlRule(const std::string& name, const std::string& value) {
    // "--stick2-keys 36-48" becomes "note 36-48 strike 2". The value is pasted in unchecked, since
    // addRule judges the finished rule.
    if (name == "--stick2-keys") {
        return "note " + value + " strike 2";
    }
    if (name == "--silence-key") {
        return "note " + value + " silence";
    }
    // "--dial 2=74" becomes "cc 74 dial 2", and "--stick-cc x1=16" becomes "cc 16 x1".
    const std::size_t equals = value.find('=');
    const std::string target = value.substr(0, equals);
    // Without a "=" the whole value is the target and the controller stays empty. The test is
    // needed because npos + 1 wraps to 0, which would make the whole value the controller as well.
    const std::string controller = equals == std::string::npos ? "" : value.substr(equals + 1);
    return "cc " + controller + (name == "--dial" ? " dial " : " ") + target;
}

// The command line as read, before it is checked as a whole.
struct Gathered {
    // The option is kept beside its rule so that an error can quote what was typed instead of the
    // rule made from it.
    std::vector<std::pair<std::string, std::string>> controlRules;  // the option as given, its rule
    // Entry 0 is dial 1. A true entry tells addDefaultRules that the command line has a rule of
    // its own for that dial.
    std::array<bool, 4> dialsChosen{};
};

// Every option of the simulator, read through the command line every program shares.
void addOptions(CommandLine& line, SimulatorOptions& options, Gathered& gathered) {
    // The callbacks keep references to the options, the gathered rules and the table entry, so the
    // first two have to live until the parse is over; the table is static.
    for (const NumberOption& number : kNumberOptions) {
        line.number(number.name, "N", "", {number.low, number.high, true, "a whole number"},
                    [&options, &number](double value) {
                        options.*(number.field) = static_cast<int>(value);
                    });
    }
    for (const TextOption& text : kTextOptions) {
        line.value(text.name, "VALUE", "", [&options, &text](const std::string& value) {
            options.*(text.field) = value;
            return true;
        });
    }
    for (const char* control : kControlOptions) {
        // A copy that the callback below captures by value, because it runs after this loop has
        // ended.
        const std::string name = control;
        line.value(name, "VALUE", "", [&gathered, name](const std::string& value) {
            gathered.controlRules.emplace_back(name + " " + value, controlRule(name, value));
            // A dial out of range is refused with the rest of the rule.
            const int dial = name == "--dial" ? std::atoi(value.c_str()) : 0;
            // atoi stops at the "=", so "2=74" gives 2 and marks entry 1. Text without a leading
            // number gives 0, and the test keeps that and anything above 4 from indexing outside
            // the array.
            if (dial >= 1 && dial <= 4) {
                gathered.dialsChosen[dial - 1] = true;
            }
            // True even for a malformed rule: buildControls reports it after the parse, in the
            // words of the rule's own parser.
            return true;
        });
        // These rules act on a controller's messages, and without --from there is no controller.
        line.dependsOn(name, "--from");
    }
    line.dependsOn("--map", "--from");
    line.flag("--keys", "", [&options] { options.keys = true; });
    line.flag("--check", "", [&options] { options.check = true; });
}

// Adds the defaults first and the gathered rules after them, stopping at the first one refused.
// The map then holds only part of the rules, which is why parse turns false into an exit status.
bool buildControls(SimulatorOptions& options, const Gathered& gathered) {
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
    // Dials are numbered from 1, as --dial takes them, while the array counts from 0.
    for (std::size_t dial = 0; dial < ControllerMap::kDefaultDialControllers.size(); ++dial) {
        dials += (dial > 0 ? " " : "") + std::to_string(dial + 1) + "=" +
                 std::to_string(ControllerMap::kDefaultDialControllers[dial]);
    }
    std::string text = kUsage;
    // The 5 is the length of "DIALS". A text without that word would make replace throw, as find
    // would return npos.
    text.replace(text.find("DIALS"), 5, dials);
    return text + ControllerMap::kRuleHelp;
}

std::optional<int> SimulatorOptions::parse(int argc, char** argv) {
    // Declared outside addOptions because the callbacks fill it while line.parse runs, and
    // buildControls reads it afterwards.
    Gathered gathered;
    CommandLine line("batonsim", usage() + "\n" + CommandInterpreter::kCommandHelp);
    addOptions(line, *this, gathered);
    // A status here ends the program before the paths are counted, so asking for the help needs no
    // INPUT or OUTPUT.
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    if (line.operands().size() != 2) {
        std::cerr << "batonsim: give one INPUT and one OUTPUT path; try --help" << std::endl;
        return 2;
    }
    inputPath = line.operands()[0];
    outputPath = line.operands()[1];
    // The rules of a --map file are not in the map yet; run() loads them after these.
    return buildControls(*this, gathered) ? std::nullopt : std::optional<int>(2);
}
