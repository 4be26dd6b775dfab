/*
 * Checks how CommandLine reads a program's arguments and how it turns an option's text into a
 * number. Both halves are tables of cases run through one parameterized test each: the first
 * builds an argv and compares the parse status, the recorded option value and the operands, the
 * second compares the number read, or its absence. A new rule is covered by adding a row to a
 * table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

namespace {

struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    // What parse() should return: nothing when the program is to go on, 0 when help or version
    // ended the reading, and 2 when the command line was refused.
    std::optional<int> status;
    std::string recorded;  // the value --record was given, if any
    std::vector<std::string> operands;
};

// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << c.name;
}

class CommandLineRead : public ::testing::TestWithParam<LineCase> {};

// How the words of a command line are taken: a value after its option or after "=", operands
// in order, and "--" ending the options.
TEST_P(CommandLineRead, TakesOptionsValuesAndOperands) {
    std::string recorded;
    bool quiet = false;
    CommandLine line("prog", CommandLine::About{"[OPTION]...", "A program.", {}});
    line.value("--record", "FILE", "keep a file", [&](const std::string& path) {
        // The value is stored before the handler judges it, which is why the RefusedValue case
        // expects "refused" to be recorded along with status 2.
        recorded = path;
        return path != "refused";
    });
    line.flag("--quiet", "say less", [&] { quiet = true; });
    // The first word is the program's name, as in a real argv, and the cases expect it not to turn
    // up among the operands.
    std::vector<std::string> words{"prog"};
    words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // The pointers lead into the strings of words, so that vector must not grow or change once
    // they are taken.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    EXPECT_EQ(line.parse(static_cast<int>(argv.size()), argv.data()), GetParam().status);
    EXPECT_EQ(recorded, GetParam().recorded);
    EXPECT_EQ(line.operands(), GetParam().operands);
}

// What was read before the reading stopped is kept: "in -V --bogus" leaves "in" as an operand, and
// the unknown option after -V is not reported. The last argument names each test after its case,
// so the names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRead,
    ::testing::Values(
        LineCase{"ValueAsTheNextWord", {"--record", "a.mid", "in"}, std::nullopt, "a.mid", {"in"}},
        LineCase{"ValueAfterEquals", {"in", "--record=a.mid"}, std::nullopt, "a.mid", {"in"}},
        LineCase{"ValueThatStartsWithADash", {"--record", "-a.mid"}, std::nullopt, "-a.mid", {}},
        LineCase{"LoneDashIsAnOperand", {"-", "--quiet"}, std::nullopt, "", {"-"}},
        LineCase{"DoubleDashEndsTheOptions",
                 {"--", "--record", "-x"},
                 std::nullopt,
                 "",
                 {"--record", "-x"}},
        LineCase{"MissingValue", {"--record"}, 2, "", {}},
        LineCase{"EmptyValue", {"--record", "", "in"}, 2, "", {}},
        LineCase{"EmptyValueAfterEquals", {"--record="}, 2, "", {}},
        LineCase{"RefusedValue", {"--record", "refused", "in"}, 2, "refused", {}},
        LineCase{"FlagGivenAValue", {"--quiet=yes"}, 2, "", {}},
        LineCase{"UnknownShortOption", {"-q"}, 2, "", {}},
        LineCase{"HelpEndsTheReading", {"-h", "--record", "a.mid"}, 0, "", {}},
        LineCase{"VersionEndsTheReading", {"in", "-V", "--bogus"}, 0, "", {"in"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One text and the number it should give, or nothing when it must be refused. With whole set, a
// fraction is refused too.
struct NumberCase {
    const char* name;
    const char* text;
    bool whole;
    std::optional<double> number;
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c) {
    return os << c.name;
}

class OptionNumber : public ::testing::TestWithParam<NumberCase> {};

// strtod alone would take blanks, other bases, exponents and words such as "inf".
TEST_P(OptionNumber, IsReadOnlyWhenWrittenPlainly) {
    // Exact comparison of doubles is sound here because the numbers expected, 0.25, -3 and 2, have
    // exact binary forms.
    EXPECT_EQ(CommandLine::number(GetParam().text, GetParam().whole), GetParam().number);
}

// Several refused texts are ones strtod would accept: it reads "0x0.4" as 0.25 and "1e2" as 100,
// and it skips the blank before " 0.25".
INSTANTIATE_TEST_SUITE_P(
    Texts, OptionNumber,
    ::testing::Values(NumberCase{"Fraction", "0.25", false, 0.25},
                      NumberCase{"FractionWithoutItsNought", ".25", false, 0.25},
                      NumberCase{"Negative", "-3", true, -3},
                      NumberCase{"WholeAsAFraction", "2", false, 2},
                      NumberCase{"Empty", "", false, std::nullopt},
                      NumberCase{"LeadingBlank", " 0.25", false, std::nullopt},
                      NumberCase{"TrailingBlank", "0.25 ", false, std::nullopt},
                      NumberCase{"Hexadecimal", "0x0.4", false, std::nullopt},
                      NumberCase{"Exponent", "1e2", false, std::nullopt},
                      NumberCase{"Infinity", "inf", false, std::nullopt},
                      NumberCase{"PlusSign", "+1", false, std::nullopt},
                      NumberCase{"PointAlone", ".", false, std::nullopt},
                      NumberCase{"PointWithoutFraction", "1.", false, std::nullopt},
                      NumberCase{"FractionWhereWholeIsAsked", "1.5", true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
