#pragma once

#include <array>
#include <string>
#include <vector>

#include "toolkit/platform/ShortMessage.h"
#include "tools/batonsim/SimulatedBaton.h"

// How the messages of a MIDI controller (a keyboard, a drum pad, a foot switch) play the baton.
// One rule a line, as a map file holds them:
//   note 36 strike 1     a key, or a range of keys (60-72), strikes stick 1 or 2 with its
//                        velocity as the trigger value
//   cc 1 dial 2          a controller turns dial 1-4 ...
//   cc 16 x1             ... or moves x, y or z of stick 1 or 2 (x1 y1 z1 x2 y2 z2)
//   cc 64 next           next score; also silence, switch CODE (0-127), strike STICK
//   note 0-127 ignore    the message does nothing
// A key does what its rule says at each note-on; a controller turns a dial or moves a stick to
// each value, and strikes or presses a switch when it rises past 63, as a pedal goes down. A
// message follows the last rule that names it; later rules override earlier ones.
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
    // Adds one rule as written above. Empty when it is taken, else what is wrong with it.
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
