#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// How OSC messages play the baton: each message becomes the reports the instrument itself would
// send for the same gesture (a trigger, a position, a dial, a switch), so that what follows
// cannot tell them apart. The /kovex/ addresses are built in; a map file adds a rule a line
// for the addresses of a phone's OSC app, a Pd patch or a motion sensor (kRuleHelp tells them).
// For one address and argument the last rule counts, so later rules override earlier ones.
class OscBatonMap {
  public:
    // Played: it made reports. Unmapped: no rule names the address. Malformed: the address is
    // known but the arguments are not what it takes.
    enum class Outcome { Played, Unmapped, Malformed };
    enum class Action { Strike, Dial, Move, Next, Silence, Ignore };
    // One argument of a message: its number (true and false are 1 and 0), or none for an
    // argument that is no number.
    using Argument = std::optional<double>;
    // One of the baton's reports: the two data bytes of its message.
    struct Report {
        std::uint8_t kind;
        std::uint8_t value;
    };

    static const char* const kRuleHelp;

    // Adds one rule. Empty when it is taken, else what is wrong with it.
    std::string addRule(const std::string& text);
    // Adds the rules of a map file (blank lines and # comments aside). False, with one line on
    // the error stream naming the file and line, when the file cannot be read or a line is bad.
    bool load(const std::string& path, const std::string& program);

    // The reports the message makes are appended to reports.
    Outcome play(const std::string& address, const std::vector<Argument>& arguments,
                 std::vector<Report>& reports);

  private:
    struct Rule {
        std::string address;
        Action action;
        int target;    // the stick, the dial or the axis (0-5 for x1 to z2)
        int argument;  // which of the message's arguments is the value, from 0
        double low;    // the value that stands for 0 ...
        double high;   // ... and the one for 127
    };
    using Stick = std::array<int, 3>;

    static std::string readOptions(std::istream& words, Rule& rule);
    Outcome playBuiltIn(const std::string& action, const std::vector<Argument>& arguments,
                        std::vector<Report>& reports);
    Outcome playSwitch(int code, const std::vector<Argument>& arguments,
                       std::vector<Report>& reports);
    Outcome playRules(const std::string& address, const std::vector<Argument>& arguments,
                      std::vector<Report>& reports);
    static std::optional<int> ruleValue(const Rule& rule, const std::vector<Argument>& arguments);
    void act(const Rule& rule, int value, bool moved[2], std::vector<Report>& reports);
    void strike(int stick, int velocity, std::vector<Report>& reports) const;
    void movedTo(int stick, std::vector<Report>& reports) const;
    static void pressSwitch(int code, std::vector<Report>& reports);

    std::vector<Rule> rules;
    // Where each stick stands, as OSC last placed it: a strike is reported there.
    std::array<Stick, 2> sticks{};
};
