/*
 * Turns OSC messages into the reports a baton would send, numbered as BatonLink decodes them.
 * Addresses under the built-in prefix have fixed meanings; others are looked up in the rules,
 * which load reads from a file line by line through addRule. The caller's list of reports is
 * appended to, and the outcome tells whether the message was played, malformed or unmapped. Both
 * paths check the whole message before acting, so a malformed one changes nothing. They share the
 * last known position of each stick, which a strike without coordinates and a move along one axis
 * draw on.
 */
#include "conductor/baton/OscBatonMap.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "shell/RuleFile.h"

// The words, ranges and defaults told here are set again in kActionWords, addRule, readOptions and
// playBuiltIn, so a change in one place needs the other.
const char* const OscBatonMap::kRuleHelp =
    "  Built in (numbers whole, 0 to 127 but a STICK 1-2 and a DIAL 1-4):\n"
    "    /kovex/strike STICK VELOCITY [X Y]  strikes, at X, Y or where it stands\n"
    "    /kovex/position STICK X Y Z         the stick stands there\n"
    "    /kovex/dial DIAL VALUE              the dial turns to the value\n"
    "    /kovex/next [PRESSED]               next score, unless PRESSED is 0\n"
    "    /kovex/silence [PRESSED]            the silence switch, likewise\n"
    "  A map file (--osc-map) holds one rule a line for any other address:\n"
    "    ADDRESS ACTION [from LOW HIGH] [argument N]\n"
    "  the value is the message's argument N (1 by default), LOW to HIGH (0 127 by\n"
    "  default) standing for 0 to 127; ACTION is one of\n"
    "    strike STICK                 stick 1 or 2 strikes, the value its velocity\n"
    "    dial DIAL                    dial 1-4 turns to the value\n"
    "    x1 y1 z1 x2 y2 z2            the stick moves there along that axis\n"
    "    next, silence                presses the switch\n"
    "    ignore                       nothing\n"
    "  A strike or a switch does nothing at the value 0 (a button's release) and\n"
    "  takes a message without arguments as pressed. For one address and argument\n"
    "  the last rule counts.\n"
    "  Blank lines and text after # are ignored.\n";

namespace {

constexpr int kHighest = 127;
// These codes must match BatonLink's decodeSwitch, where 0 silences and 1 goes to the next score.
constexpr int kSilenceSwitch = 0;
constexpr int kNextScoreSwitch = 1;
constexpr std::uint8_t kSwitchReport = 3;
const std::string kBuiltInPrefix = "/kovex/";

using Action = OscBatonMap::Action;
// The last three columns describe a number that must follow the word; a null there means none
// follows and the target given here stands. Moves pack stick and axis into the target, both from
// 0, as 3 * stick + axis: z2 is 5, which act takes apart as 5 / 3 = 1 and 5 % 3 = 2.
const RuleFile::ActionWord<Action> kActionWords[] = {
    {"strike", Action::Strike, 0, "the stick", 1, 2},
    {"dial", Action::Dial, 0, "the dial", 1, 4},
    {"x1", Action::Move, 0, nullptr, 0, 0},
    {"y1", Action::Move, 1, nullptr, 0, 0},
    {"z1", Action::Move, 2, nullptr, 0, 0},
    {"x2", Action::Move, 3, nullptr, 0, 0},
    {"y2", Action::Move, 4, nullptr, 0, 0},
    {"z2", Action::Move, 5, nullptr, 0, 0},
    {"next", Action::Next, 0, nullptr, 0, 0},
    {"silence", Action::Silence, 0, nullptr, 0, 0},
    {"ignore", Action::Ignore, 0, nullptr, 0, 0},
};

// A whole number from low to high, or none.
std::optional<int> whole(const OscBatonMap::Argument& argument, int low, int high) {
    // NaN has to be stopped here: its comparisons are false, so it would pass both range tests
    // below.
    if (!argument || !std::isfinite(*argument)) {
        return std::nullopt;
    }
    // Rounding comes before the range test, so 127.4 counts as 127 while 127.5 becomes 128 and is
    // refused.
    const double rounded = std::round(*argument);
    if (rounded < low || rounded > high) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

// A number in words, the whole word; otherwise says what it must be.
std::string readNumber(const std::string& word, const char* what, double& value) {
    std::size_t used = 0;
    try {
        // Conversion stops at the first character that does not fit, so "12ab" gives 12 with 2
        // characters used, and the length comparison below catches it. Words such as "inf" and
        // "nan" convert too, which is why the value must also be finite.
        value = std::stod(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (word.empty() || used != word.size() || !std::isfinite(value)) {
        return std::string(what) + " must be a number, not \"" + word + "\"";
    }
    return "";
}

}  // namespace

// Returns an empty string on success, otherwise the reason. The rule is stored only after its
// whole line has parsed, so a bad line leaves the rules as they were. New rules go to the end,
// which playRules relies on to let the last one win.
std::string OscBatonMap::addRule(const std::string& text) {
    std::istringstream words(text.substr(0, text.find('#')));
    Rule rule{"", Action::Ignore, 0, 0, 0, kHighest};
    std::string actionWord;
    words >> rule.address >> actionWord;
    if (rule.address.empty() || rule.address[0] != '/') {
        return "a rule starts with an OSC address, /like/this, not \"" + rule.address + "\"";
    }
    // Such addresses go to playBuiltIn, so a rule for one would never be reached.
    if (rule.address.compare(0, kBuiltInPrefix.size(), kBuiltInPrefix) == 0) {
        return "the " + kBuiltInPrefix + " addresses are built in; map another";
    }
    const RuleFile::ActionWord<Action>* action = RuleFile::findAction(kActionWords, actionWord);
    if (action == nullptr) {
        return "the action must be strike, dial, x1 to z2, next, silence or ignore, not \"" +
               actionWord + "\"";
    }
    rule.action = action->action;
    rule.target = action->target;
    std::string error;
    // The number written replaces the table's target and counts from 1, unlike the packed target
    // of a move.
    if (action->argument != nullptr) {
        std::string word;
        words >> word;
        error = RuleFile::readWhole(word, action->argument, action->low, action->high, rule.target);
    }
    error = error.empty() ? readOptions(words, rule) : error;
    if (error.empty()) {
        rules.push_back(rule);
    }
    return error;
}

// What follows the action: "from LOW HIGH" and "argument N", in either order.
std::string OscBatonMap::readOptions(std::istream& words, Rule& rule) {
    std::string word, error;
    while (error.empty() && words >> word) {
        std::string low, high, number;
        // An option with too few words after it fails its extraction and falls through to the last
        // branch, whose error names it.
        if (word == "from" && words >> low >> high) {
            error = readNumber(low, "LOW", rule.low);
            error = error.empty() ? readNumber(high, "HIGH", rule.high) : error;
            // Equal limits would make ruleValue divide by zero. LOW above HIGH is allowed and
            // reverses the scale.
            error = error.empty() && rule.low == rule.high ? "LOW and HIGH must differ" : error;
        } else if (word == "argument" && words >> number) {
            error = RuleFile::readWhole(number, "the argument", 1, 1000, rule.argument);
            // Written from 1 but kept from 0, as an index into the message's arguments.
            --rule.argument;
        } else {
            error = "after the action come only \"from LOW HIGH\" and \"argument N\", not \"" +
                    word + "\"";
        }
    }
    return error;
}

bool OscBatonMap::load(const std::string& path, const std::string& program) {
    return RuleFile::load(path, "OSC map", program,
                          [this](const std::string& line) { return addRule(line); });
}

OscBatonMap::Outcome OscBatonMap::play(const std::string& address,
                                       const std::vector<Argument>& arguments,
                                       std::vector<Report>& reports) {
    if (address.compare(0, kBuiltInPrefix.size(), kBuiltInPrefix) == 0) {
        return playBuiltIn(address.substr(kBuiltInPrefix.size()), arguments, reports);
    }
    return playRules(address, arguments, reports);
}

OscBatonMap::Outcome OscBatonMap::playBuiltIn(const std::string& name,
                                              const std::vector<Argument>& arguments,
                                              std::vector<Report>& reports) {
    if (name == "next" || name == "silence") {
        return playSwitch(name == "next" ? kNextScoreSwitch : kSilenceSwitch, arguments, reports);
    }
    // The others take the stick or the dial first, then one or more data values.
    struct Shape {
        const char* name;
        // The highest stick or dial number, then the two argument counts allowed, the same one
        // twice where there is no choice.
        int highestFirst;
        std::size_t counts[2];
    };
    static const Shape kShapes[] = {
        {"strike", 2, {2, 4}}, {"position", 2, {4, 4}}, {"dial", 4, {2, 2}}};
    const Shape* shape = nullptr;
    for (const Shape& candidate : kShapes) {
        if (name == candidate.name) {
            shape = &candidate;
        }
    }
    if (shape == nullptr) {
        return Outcome::Unmapped;
    }
    const std::size_t count = arguments.size();
    // This must come before arguments[0] is read: the allowed counts are all at least 2.
    if (count != shape->counts[0] && count != shape->counts[1]) {
        return Outcome::Malformed;
    }
    const std::optional<int> first = whole(arguments[0], 1, shape->highestFirst);
    std::vector<int> values;
    for (std::size_t i = 1; i < count; ++i) {
        if (const std::optional<int> value = whole(arguments[i], 0, kHighest)) {
            values.push_back(*value);
        }
    }
    // Each argument that is not a whole number from 0 to 127 is missing from values, so a short
    // list reveals it. Nothing has been stored or reported up to this point.
    if (!first || values.size() + 1 != count) {
        return Outcome::Malformed;
    }
    // For dials 3 and 4 the remainder only keeps the index in range; the dial branch does not use
    // the stick.
    Stick& stick = sticks[(*first - 1) % 2];
    if (name == "dial") {
        reports.push_back(
            {static_cast<std::uint8_t>(3 + *first), static_cast<std::uint8_t>(values[0])});
    } else if (name == "position") {
        stick = {values[0], values[1], values[2]};
        movedTo(*first, reports);
    } else {
        // Coordinates given with a strike are remembered for later strikes; z stays as it was and
        // no position report goes out.
        if (count == 4) {
            stick[0] = values[1];
            stick[1] = values[2];
        }
        strike(*first, values[0], reports);
    }
    return Outcome::Played;
}

// Pressed without an argument, or with any number but 0.
OscBatonMap::Outcome OscBatonMap::playSwitch(int code, const std::vector<Argument>& arguments,
                                             std::vector<Report>& reports) {
    if (arguments.size() > 1 || (arguments.size() == 1 && !arguments[0])) {
        return Outcome::Malformed;
    }
    // The number is not rounded, so 0.2 counts as pressed.
    if (arguments.empty() || *arguments[0] != 0) {
        pressSwitch(code, reports);
    }
    return Outcome::Played;
}

OscBatonMap::Outcome OscBatonMap::playRules(const std::string& address,
                                            const std::vector<Argument>& arguments,
                                            std::vector<Report>& reports) {
    std::vector<std::pair<const Rule*, int>> chosen;
    std::set<int> argumentsTaken;
    // Going backwards lets the last rule added for an argument claim it: after "/a dial 1" and "/a
    // dial 2", only dial 2 turns. The address must be tested first, or a rule for another address
    // would claim the argument.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        if (rule->address != address || !argumentsTaken.insert(rule->argument).second) {
            continue;
        }
        const std::optional<int> value = ruleValue(*rule, arguments);
        if (!value) {
            // The chosen rules act only after this loop, so one unusable value drops the message
            // before anything is moved or reported.
            return Outcome::Malformed;
        }
        chosen.emplace_back(&*rule, *value);
    }
    if (chosen.empty()) {
        return Outcome::Unmapped;
    }
    // Rules for x1 and y1 fed by one message set two axes but lead to one position report, sent
    // after the chosen rules have acted.
    bool moved[2] = {false, false};
    for (const auto& [rule, value] : chosen) {
        act(*rule, value, moved, reports);
    }
    for (int stick = 1; stick <= 2; ++stick) {
        if (moved[stick - 1]) {
            movedTo(stick, reports);
        }
    }
    return Outcome::Played;
}

// The rule's argument from LOW to HIGH as 0 to 127, held at the ends; a press without
// arguments is 127.
std::optional<int> OscBatonMap::ruleValue(const Rule& rule,
                                          const std::vector<Argument>& arguments) {
    const bool press = rule.action == Action::Strike || rule.action == Action::Next ||
                       rule.action == Action::Silence;
    // The rule's range and argument number play no part in this case.
    if (arguments.empty() && press) {
        return kHighest;
    }
    const auto index = static_cast<std::size_t>(rule.argument);
    if (index >= arguments.size() || !arguments[index] || !std::isfinite(*arguments[index])) {
        return std::nullopt;
    }
    // With "from 0 1", 0.5 becomes 63.5 and rounds to 64, and 1.2 is held at 127. With "from 1 0",
    // 0.25 becomes 0.75 * 127 = 95.25, so 95.
    const double scaled = (*arguments[index] - rule.low) / (rule.high - rule.low) * kHighest;
    return static_cast<int>(std::round(std::clamp<double>(scaled, 0, kHighest)));
}

// A move only sets the axis: the stick's whole position is reported once the message's every
// rule has moved it.
void OscBatonMap::act(const Rule& rule, int value, bool moved[2], std::vector<Report>& reports) {
    switch (rule.action) {
        case Action::Strike:
            // The value is already scaled and rounded: with "from 0 1" an input of 0.003 becomes 0
            // and counts as a release.
            if (value > 0) {
                strike(rule.target, value, reports);
            }
            break;
        case Action::Next:
        case Action::Silence:
            if (value > 0) {
                pressSwitch(rule.action == Action::Next ? kNextScoreSwitch : kSilenceSwitch,
                            reports);
            }
            break;
        case Action::Dial:
            // Dials 1 to 4 are report kinds 4 to 7.
            reports.push_back(
                {static_cast<std::uint8_t>(3 + rule.target), static_cast<std::uint8_t>(value)});
            break;
        case Action::Move:
            sticks[rule.target / 3][rule.target % 3] = value;
            moved[rule.target / 3] = true;
            break;
        case Action::Ignore:
            break;
    }
}

// A trigger report: its value, then where it struck.
void OscBatonMap::strike(int stick, int velocity, std::vector<Report>& reports) const {
    // Stick 1 gives kinds 1, 15, 16 and stick 2 gives 2, 17, 18. The value must go first, since
    // BatonLink starts a new assembly with it and completes the trigger with y.
    const Stick& at = sticks[stick - 1];
    const bool one = stick == 1;
    reports.push_back(
        {static_cast<std::uint8_t>(one ? 1 : 2), static_cast<std::uint8_t>(velocity)});
    reports.push_back({static_cast<std::uint8_t>(one ? 15 : 17), static_cast<std::uint8_t>(at[0])});
    reports.push_back({static_cast<std::uint8_t>(one ? 16 : 18), static_cast<std::uint8_t>(at[1])});
}

void OscBatonMap::pressSwitch(int code, std::vector<Report>& reports) {
    reports.push_back({kSwitchReport, static_cast<std::uint8_t>(code)});
}

// A whole position report, x, y and z, as the baton sends them.
void OscBatonMap::movedTo(int stick, std::vector<Report>& reports) const {
    // Stick 1 gives kinds 8 to 10 and stick 2 gives 11 to 13. The order matters: in BatonLink x
    // starts the report and z completes it, so the histories gain an entry only with the third
    // message.
    const int first = stick == 1 ? 8 : 11;
    for (int axis = 0; axis < 3; ++axis) {
        reports.push_back({static_cast<std::uint8_t>(first + axis),
                           static_cast<std::uint8_t>(sticks[stick - 1][axis])});
    }
}
