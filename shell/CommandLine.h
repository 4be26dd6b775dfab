#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A program's command line in the GNU manner: -h/--help, -V/--version and the program's own
// options, each added in one line; every other argument is an operand, kept in order.
//
//   CommandLine line("conductor", about);
//   line.flag("--list-devices", "list the MIDI devices and their numbers", [&] { list = true; });
//   if (const std::optional<int> status = line.parse(argc, argv)) return *status;
class CommandLine {
  public:
    // What --help says besides the options: the synopsis after the program's name, what the
    // program does, then titled sections (the environment, the files, ...).
    struct About {
        std::string synopsis;
        std::string description;
        std::vector<std::pair<std::string, std::string>> sections;
    };

    CommandLine(std::string program, About about);
    // A help text of the program's own, printed as it is, for options that need more than a
    // line each; the options' own help lines are then not shown.
    CommandLine(std::string program, std::string helpText);

    void flag(const std::string& name, const std::string& help, std::function<void()> set);
    // The option takes the next argument, never an empty one; set returns false, having said
    // why on the error stream, when it cannot use it.
    void value(const std::string& name, const std::string& argument, const std::string& help,
               std::function<bool(const std::string&)> set);

    // The numbers an option takes: from low to high, whole or with a fraction; `what` names
    // them in the refusal, "NAME takes WHAT from LOW to HIGH, not "VALUE"".
    struct Range {
        double low;
        double high;
        bool whole;
        std::string what;
    };
    // The option takes a number in the range, written as number() reads it.
    void number(const std::string& name, const std::string& argument, const std::string& help,
                const Range& range, std::function<void(double)> set);
    // A number as an option's value is typed: an optional minus and digits, and unless whole a
    // point and more digits ("0.25", ".25"). Blanks, another base, an exponent or nothing at
    // all are no number.
    static std::optional<double> number(const std::string& text, bool whole);

    // The option `dependent` means something only beside `needed`: given alone, the line is
    // refused.
    void dependsOn(const std::string& dependent, const std::string& needed);

    // Reads argv. Empty when the program goes on; otherwise the status it exits with at once:
    // 0 after the help or version text, 2 after an error line about the command line.
    std::optional<int> parse(int argc, char** argv);
    const std::vector<std::string>& operands() const { return operandList; }
    const std::string& programName() const { return program; }

    // One error line about the command line, pointing at --help; returns 2, the exit status.
    int usageError(const std::string& message) const;

  private:
    struct Option {
        std::string name;
        std::string argument;  // empty for a flag
        std::string help;
        std::function<bool(const std::string&)> set;
    };

    const Option* find(const std::string& name) const;
    // The option at argv[i] and its value, i moved past what it took; the exit status when
    // the program ends here.
    std::optional<int> readOption(int argc, char** argv, int& i);
    // The status when a dependent option was given without its option.
    std::optional<int> checkDependents() const;
    void printHelp() const;

    std::string program;
    About about;
    std::string helpText;
    std::vector<Option> options;
    std::vector<std::pair<std::string, std::string>> dependents;  // the option, the one it needs
    std::set<std::string> givenNames;
    std::vector<std::string> operandList;
};
