#pragma once

#include <array>
#include <string>
#include <vector>

#include "toolkit/platform/ShortMessage.h"
#include "tools/batonsim/SimulatedBaton.h"

// How the messages of a MIDI controller (a keyboard, a drum pad, a foot switch) play the baton,
// by rules of one line each ("note 60-72 strike 2", "cc 1 dial 2", "cc 64 next"; kRuleHelp
// tells them all). A key acts at each note-on; a controller turns a dial or moves a stick to
// each value, and strikes or presses a switch as it rises past 63, as a pedal goes down. A
// message follows the last rule that names it, so later rules override earlier ones.
class ControllerMap {
  public:
    enum class Action { Strike, Dial, Move, Switch, Ignore };

    // The dials of a controller nobody has mapped follow its modulation wheel, volume, pan and
    // expression controllers: the wheel, faders and knobs most keyboards send.
    static constexpr std::array<int, 4> kDefaultDialControllers = {1, 7, 10, 11};
    static const char* const kRuleHelp;

    // The rules that come before the user's: every key strikes stick 1, the sustain pedal moves
    // on to the next score, and each dial whose controller the user did not choose follows its
    // default one.
    void addDefaultRules(const std::array<bool, 4>& dialsChosen);
    // Adds one rule. Empty when it is taken, else what is wrong with it.
    std::string addRule(const std::string& text);
    // Adds the rules of a map file (blank lines and # comments aside). False, with one line on
    // the error stream naming the file and line, when the file cannot be read or a line is bad.
    bool load(const std::string& path);

    void play(const platform::ShortMessage& message, SimulatedBaton& baton);

  private:
    enum class Source { Note, Controller };
    struct Rule {
        Source source;
        int low;
        int high;
        Action action;
        int target;  // the stick, the dial, the axis (0-5 for x1 to z2) or the switch code
    };

    const Rule* ruleFor(Source source, int number) const;
    void act(const Rule& rule, int value, bool pressed, SimulatedBaton& baton);

    std::vector<Rule> rules;
    std::array<int, 128> controllerValues{};  // the last value of each controller
};
