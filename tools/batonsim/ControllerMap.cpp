/*
 * Turns one-line text rules into actions on a simulated baton and picks the rule that each
 * incoming MIDI message follows. Every rule, default or from a map file, passes through addRule,
 * which checks it whole before appending it to one list. play sorts messages into note-ons and
 * controller changes, looks the number up with ruleFor and hands the match to act. Because the
 * list is searched from its end, the order in which rules are added decides which one wins.
 */
#include "tools/batonsim/ControllerMap.h"

#include <sstream>

#include "shell/RuleFile.h"

const char* const ControllerMap::kRuleHelp =
    "A map file (--map) holds one rule a line; a message follows the last rule that names it:\n"
    "  note KEY|LOW-HIGH ACTION     at each note-on of the key or keys\n"
    "  cc CONTROLLER ACTION         at each value of the controller\n"
    "ACTION is one of\n"
    "  strike STICK                 stick 1 or 2 strikes, the velocity or value its trigger\n"
    "                               value (a controller strikes as it rises past 63)\n"
    "  dial DIAL                    dial 1-4 turns to the velocity or value\n"
    "  x1 y1 z1 x2 y2 z2            the stick moves there along that axis\n"
    "  next, silence, switch CODE   presses a switch (a controller as it rises past 63)\n"
    "  ignore                       nothing\n"
    "Blank lines and text after # are ignored. First come the rules note 0-127 strike 1,\n"
    "cc 64 next and the dials' defaults (see --dial), then those of the options in their\n"
    "order, then the map's.\n";

namespace {

constexpr int kPressed = 64;  // a pedal or button is down from this value on

using Action = ControllerMap::Action;
// Each row gives the word, its action, a fixed target, then the name and range of the argument. A
// null name means the word takes no argument and the fixed target stands; otherwise the number
// read replaces the target.
const RuleFile::ActionWord<Action> kActionWords[] = {
    {"strike", Action::Strike, 0, "the stick", 1, 2},
    {"dial", Action::Dial, 0, "the dial", 1, 4},
    {"x1", Action::Move, 0, nullptr, 0, 0},
    {"y1", Action::Move, 1, nullptr, 0, 0},
    {"z1", Action::Move, 2, nullptr, 0, 0},
    {"x2", Action::Move, 3, nullptr, 0, 0},
    {"y2", Action::Move, 4, nullptr, 0, 0},
    {"z2", Action::Move, 5, nullptr, 0, 0},
    {"next", Action::Switch, SimulatedBaton::kNextScoreSwitch, nullptr, 0, 0},
    {"silence", Action::Switch, SimulatedBaton::kSilenceSwitch, nullptr, 0, 0},
    {"switch", Action::Switch, 0, "the switch code", 0, 127},
    {"ignore", Action::Ignore, 0, nullptr, 0, 0},
};

// A number from low to high, the whole word; otherwise says what it must be.
std::string readNumber(const std::string& word, const char* what, int low, int high, int& value) {
    if (word.empty()) {
        return std::string(what) + " is missing, a number from " + std::to_string(low) + " to " +
               std::to_string(high);
    }
    return RuleFile::readWhole(word, what, low, high, value);
}

// A number, or two joined by a dash for the numbers from one to the other.
std::string readRange(const std::string& word, const char* what, int& low, int& high) {
    // The search starts at the second character, so a leading dash stays part of the number: "-5"
    // is read as one word, not as a range with an empty lower end.
    const std::size_t dash = word.find('-', 1);
    std::string error = readNumber(word.substr(0, dash), what, 0, 127, low);
    // A single number is a range of one. "60-72" gives 60 and 72, while "60-" fails because its
    // second number is missing.
    high = low;
    if (error.empty() && dash != std::string::npos) {
        error = readNumber(word.substr(dash + 1), what, 0, 127, high);
    }
    if (error.empty() && high < low) {
        error = "the range " + word + " runs downwards; give its lower end first";
    }
    return error;
}

}  // namespace

// These must be added before any other rules, since a later rule overrides them. Dials count from
// 0 in the array and from 1 in the rule text, so the first unchosen dial yields "cc 1 dial 1".
void ControllerMap::addDefaultRules(const std::array<bool, 4>& dialsChosen) {
    addRule("note 0-127 strike 1");
    addRule("cc 64 next");
    for (int dial = 0; dial < 4; ++dial) {
        if (!dialsChosen[dial]) {
            addRule("cc " + std::to_string(kDefaultDialControllers[dial]) + " dial " +
                    std::to_string(dial + 1));
        }
    }
}

std::string ControllerMap::addRule(const std::string& text) {
    // Without a # the find gives npos and the whole text is kept. Words that are absent stay
    // empty, which the checks below rely on to report what is missing.
    std::istringstream words(text.substr(0, text.find('#')));
    std::string sourceWord, numbers, actionWord, argument, extra;
    words >> sourceWord >> numbers >> actionWord >> argument >> extra;
    if (sourceWord != "note" && sourceWord != "cc") {
        return "a rule starts with note or cc, not \"" + sourceWord + "\"";
    }
    Rule rule{};
    rule.source = sourceWord == "note" ? Source::Note : Source::Controller;
    const char* const what = rule.source == Source::Note ? "the key" : "the controller";
    std::string error = readRange(numbers, what, rule.low, rule.high);
    if (!error.empty()) {
        return error;
    }
    const RuleFile::ActionWord<Action>* action = RuleFile::findAction(kActionWords, actionWord);
    if (action == nullptr) {
        return "the action must be strike, dial, x1 to z2, next, silence, switch or ignore, "
               "not \"" +
               actionWord + "\"";
    }
    rule.action = action->action;
    rule.target = action->target;
    if (action->argument != nullptr) {
        error = readNumber(argument, action->argument, action->low, action->high, rule.target);
    } else if (!argument.empty()) {
        error = "nothing follows " + actionWord + ", yet \"" + argument + "\" does";
    }
    if (error.empty() && !extra.empty()) {
        error = "the rule ends before \"" + extra + "\"";
    }
    // Only a rule without any error joins the list, so a refused one leaves the map as it was.
    if (error.empty()) {
        rules.push_back(rule);
    }
    return error;
}

bool ControllerMap::load(const std::string& path) {
    return RuleFile::load(path, "map", "batonsim",
                          [this](const std::string& line) { return addRule(line); });
}

void ControllerMap::play(const platform::ShortMessage& message, SimulatedBaton& baton) {
    if (message.isNoteOn()) {
        if (const Rule* rule = ruleFor(Source::Note, message.data1)) {
            act(*rule, message.data2, true, baton);
        }
    } else if (message.kind() == 0xB0) {
        // The value is recorded even when no rule names the controller. The array has 128 entries,
        // so the number must lie in 0-127.
        int& last = controllerValues[message.data1];
        // Compared before the old value is overwritten. Starting from 0, the values 100, 127, 20,
        // 90 press twice, at 100 and at 90.
        const bool pressed = last < kPressed && message.data2 >= kPressed;
        last = message.data2;
        if (const Rule* rule = ruleFor(Source::Controller, message.data1)) {
            act(*rule, message.data2, pressed, baton);
        }
    }
}

// With "note 0-127 strike 1" followed by "note 60-72 strike 2", key 64 finds the second rule and
// key 50 the first. An ignore rule also ends the search, and so hides earlier ones. The pointer
// holds only until another rule is added, as the vector may move its contents.
const ControllerMap::Rule* ControllerMap::ruleFor(Source source, int number) const {
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        if (rule->source == source && number >= rule->low && number <= rule->high) {
            return &*rule;
        }
    }
    return nullptr;
}

// A key acts at each note-on; a controller turns and moves at each value, and strikes or
// presses only as it goes down, so a pedal held down presses once.
void ControllerMap::act(const Rule& rule, int value, bool pressed, SimulatedBaton& baton) {
    switch (rule.action) {
        case Action::Strike:
            if (pressed) {
                baton.strikeAtRest(rule.target, value);
            }
            break;
        case Action::Switch:
            if (pressed) {
                baton.pressSwitch(rule.target);
            }
            break;
        case Action::Dial:
            baton.turnDial(rule.target, value);
            break;
        case Action::Move:
            // Targets 0-2 are the axes of stick 1 and 3-5 those of stick 2: y2 has target 4,
            // giving stick 2, axis 1.
            baton.moveStickAxis(rule.target / 3 + 1, rule.target % 3, value);
            break;
        case Action::Ignore:
            break;
    }
}
