#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What the maps of rules share, one rule a line (the OSC map of conductor, the controller map
// of batonsim): the reading of the file, the words that name an action, and the whole numbers
// a rule takes. Each map keeps its own words and its own layout of a line.
class RuleFile {
  public:
    // A word a rule may name as its action; those with an argument take a whole number from
    // low to high after it.
    template <typename Action>
    struct ActionWord {
        const char* word;
        Action action;
        int target;
        const char* argument;  // null: the action takes none
        int low;
        int high;
    };

    template <typename Action, std::size_t N>
    static const ActionWord<Action>* findAction(const ActionWord<Action> (&words)[N],
                                                const std::string& word) {
        for (const ActionWord<Action>& action : words) {
            if (word == action.word) {
                return &action;
            }
        }
        return nullptr;
    }

    // A whole number from low to high, the whole word; otherwise says what it must be.
    static std::string readWhole(const std::string& word, const char* what, int low, int high,
                                 int& value);

    // Hands each line of the file that holds a rule (blank lines and # comments aside) to
    // addRule, which answers what is wrong with it or nothing. False, with one line on the error
    // stream naming the file (described as `kind`) and the line, when the file cannot be read or
    // a line is bad.
    static bool load(const std::string& path, const std::string& kind, const std::string& program,
                     const std::function<std::string(const std::string&)>& addRule);
};
