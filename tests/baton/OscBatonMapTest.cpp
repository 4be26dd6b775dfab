/*
 * Plays OSC messages into an OscBatonMap and checks both the outcome it returns and the kind and
 * value pairs it adds to a report list. Message cases first add their mapping rules, then play
 * some preparing messages, and only then the message under test, since a strike depends on where
 * earlier messages left the stick. Rule cases look at the error text of addRule alone, where an
 * empty string means the rule was taken. The last tests go through load, which reads the same
 * rules from a file and names the file and line of a bad one on stderr.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "conductor/baton/OscBatonMap.h"
#include "tests/support/TestSupport.h"

namespace {

using Outcome = OscBatonMap::Outcome;
using Argument = OscBatonMap::Argument;
// Kind and value of each report.
using Reports = std::vector<std::pair<int, int>>;

// Turns the reports into plain pairs, which gtest can compare and print in a failure without an
// operator== or a printer for Report. The order is kept, so a case also fixes the sequence in
// which the reports come.
Reports reportsOf(const std::vector<OscBatonMap::Report>& reports) {
    Reports pairs;
    for (const OscBatonMap::Report& report : reports) {
        pairs.emplace_back(report.kind, report.value);
    }
    return pairs;
}

// One message and what it must lead to. The cases fill the fields by position, so a new field has
// to go into every case at the same place.
struct MessageCase {
    // Becomes the test's name in gtest, so it may hold only letters, digits and underscores and
    // must differ from the others in its suite.
    const char* name;
    std::vector<std::string> rules;
    // Played before the message that is checked, their reports left out.
    std::vector<std::pair<std::string, std::vector<Argument>>> before;
    std::string address;
    // Numbers are given as doubles whatever their OSC type; std::nullopt stands for an argument
    // that is no number, such as a string.
    std::vector<Argument> arguments;
    Outcome outcome;
    // Empty for a refused message, but also for one that is played and has no effect, such as the
    // release of a button. The outcome tells the two apart.
    Reports reports;
};

class OscBatonMapTest : public ::testing::TestWithParam<MessageCase> {};

// Each case gets a fresh map, so neither rules nor stick positions carry over from one case to the
// next.
TEST_P(OscBatonMapTest, MessageMakesTheBatonsOwnReports) {
    const MessageCase& c = GetParam();
    OscBatonMap map;
    for (const std::string& rule : c.rules) {
        // A refused rule ends the case here, as the outcome checked below would otherwise come
        // from a map that lacks it.
        ASSERT_EQ(map.addRule(rule), "") << rule;
    }
    std::vector<OscBatonMap::Report> reports;
    for (const auto& [address, arguments] : c.before) {
        map.play(address, arguments, reports);
    }
    // The preparing messages share this vector, so it is emptied to leave just the checked
    // message's reports for the comparison.
    reports.clear();
    EXPECT_EQ(map.play(c.address, c.arguments, reports), c.outcome);
    EXPECT_EQ(reportsOf(reports), c.reports);
}

// Puts stick 1 at x 30, y 40 and z 50. A strike that gives no place of its own must then report 30
// as kind 15 and 40 as kind 16; the z value has no part in a strike's reports.
const std::vector<std::pair<std::string, std::vector<Argument>>> kStick1At30And40 = {
    {"/kovex/position", {1.0, 30.0, 40.0, 50.0}}};

// The addresses under /kovex/ need no rule. A strike takes stick and velocity, or those and a
// place: {2, 90, 5, 6} gives kind 2 at 90, then 17 at 5 and 18 at 6. Three arguments fit neither
// form. Dial n reports as kind 3 + n, so dial 4 is kind 7, and 12.4 becomes 12. The switches
// report as kind 3, next with 1 and silence with 0; an argument of 0 is a release and reports
// nothing. Values out of range, NaN and strings are malformed, while an unknown address is merely
// unmapped.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, OscBatonMapTest,
    ::testing::Values(
        MessageCase{"StrikeIsReportedWhereTheStickStands",
                    {},
                    kStick1At30And40,
                    "/kovex/strike",
                    {1.0, 100.0},
                    Outcome::Played,
                    {{1, 100}, {15, 30}, {16, 40}}},
        MessageCase{"StrikeOfStick2AtAPlace",
                    {},
                    {},
                    "/kovex/strike",
                    {2.0, 90.0, 5.0, 6.0},
                    Outcome::Played,
                    {{2, 90}, {17, 5}, {18, 6}}},
        MessageCase{"PositionIsOneWholeReport",
                    {},
                    {},
                    "/kovex/position",
                    {2.0, 1.0, 2.0, 3.0},
                    Outcome::Played,
                    {{11, 1}, {12, 2}, {13, 3}}},
        MessageCase{"DialTurns", {}, {}, "/kovex/dial", {4.0, 77.0}, Outcome::Played, {{7, 77}}},
        MessageCase{"WholeFloatsCountAsNumbers",
                    {},
                    {},
                    "/kovex/dial",
                    {1.0, 12.4},
                    Outcome::Played,
                    {{4, 12}}},
        MessageCase{"NextWithoutArguments", {}, {}, "/kovex/next", {}, Outcome::Played, {{3, 1}}},
        MessageCase{"SilencePressed", {}, {}, "/kovex/silence", {1.0}, Outcome::Played, {{3, 0}}},
        MessageCase{"ReleaseDoesNothing", {}, {}, "/kovex/next", {0.0}, Outcome::Played, {}},
        MessageCase{
            "StickThreeIsMalformed", {}, {}, "/kovex/strike", {3.0, 100.0}, Outcome::Malformed, {}},
        MessageCase{"VelocityAbove127IsMalformed",
                    {},
                    {},
                    "/kovex/strike",
                    {1.0, 128.0},
                    Outcome::Malformed,
                    {}},
        MessageCase{"StringArgumentIsMalformed",
                    {},
                    {},
                    "/kovex/dial",
                    {1.0, std::nullopt},
                    Outcome::Malformed,
                    {}},
        MessageCase{"ThreeArgumentsToStrikeAreMalformed",
                    {},
                    {},
                    "/kovex/strike",
                    {1.0, 100.0, 5.0},
                    Outcome::Malformed,
                    {}},
        MessageCase{"NotANumberIsMalformed",
                    {},
                    {},
                    "/kovex/position",
                    {1.0, 1.0, std::numeric_limits<double>::quiet_NaN(), 3.0},
                    Outcome::Malformed,
                    {}},
        MessageCase{
            "UnknownKovexAddressIsUnmapped", {}, {}, "/kovex/tempo", {1.0}, Outcome::Unmapped, {}},
        MessageCase{"OtherAddressWithoutARuleIsUnmapped",
                    {},
                    {},
                    "/1/push1",
                    {1.0},
                    Outcome::Unmapped,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With "from a b" a value v becomes (v - a) / (b - a) * 127, rounded and held within 0 to 127. So
// 0.5 from 0 1 is 63.5 and gives 64, 7.0 is held at 127, and 0.25 from 1 0 is 0.75 of the way,
// 95.25, and gives 95. Arguments count from 1, and the first is taken when a rule names none.
// Rules for several axes lead to one report of x, y and z per stick, where an axis never set reads
// 0. If one rule lacks its argument, the whole message is malformed and even the axis that had a
// value goes unreported.
INSTANTIATE_TEST_SUITE_P(
    Mapped, OscBatonMapTest,
    ::testing::Values(MessageCase{"ButtonPressStrikesAtFullVelocity",
                                  {"/1/push1 strike 1 from 0 1"},
                                  kStick1At30And40,
                                  "/1/push1",
                                  {1.0},
                                  Outcome::Played,
                                  {{1, 127}, {15, 30}, {16, 40}}},
                      MessageCase{"ButtonReleaseDoesNothing",
                                  {"/1/push1 strike 1 from 0 1"},
                                  {},
                                  "/1/push1",
                                  {0.0},
                                  Outcome::Played,
                                  {}},
                      MessageCase{"MessageWithoutArgumentsPresses",
                                  {"/pd/bang next"},
                                  {},
                                  "/pd/bang",
                                  {},
                                  Outcome::Played,
                                  {{3, 1}}},
                      MessageCase{"FaderIsScaledOntoTheDial",
                                  {"/1/fader1 dial 2 from 0 1"},
                                  {},
                                  "/1/fader1",
                                  {0.5},
                                  Outcome::Played,
                                  {{5, 64}}},
                      MessageCase{"ValuesBeyondTheRangeAreHeldAtItsEnds",
                                  {"/1/fader1 dial 2 from 0 1"},
                                  {},
                                  "/1/fader1",
                                  {7.0},
                                  Outcome::Played,
                                  {{5, 127}}},
                      MessageCase{"ReversedRangeTurnsTheAxisRound",
                                  {"/tilt z1 from 1 0"},
                                  {},
                                  "/tilt",
                                  {0.25},
                                  Outcome::Played,
                                  {{8, 0}, {9, 0}, {10, 95}}},
                      MessageCase{"AxesOfOneMessageMakeOnePositionReport",
                                  {"/accxyz x1 from -1 1", "/accxyz y1 from -1 1 argument 2",
                                   "/accxyz z2 argument 3 from -1 1"},
                                  {},
                                  "/accxyz",
                                  {-1.0, 1.0, 0.0},
                                  Outcome::Played,
                                  {{8, 0}, {9, 127}, {10, 0}, {11, 0}, {12, 0}, {13, 64}}},
                      MessageCase{"LaterRuleOverridesAnEarlierOne",
                                  {"/1/push1 strike 1 from 0 1", "/1/push1 silence"},
                                  {},
                                  "/1/push1",
                                  {1.0},
                                  Outcome::Played,
                                  {{3, 0}}},
                      MessageCase{"IgnoreRuleSilencesAnAddress",
                                  {"/ping ignore"},
                                  {},
                                  "/ping",
                                  {1.0},
                                  Outcome::Played,
                                  {}},
                      MessageCase{"MissingArgumentIsMalformed",
                                  {"/accxyz x1 from -1 1", "/accxyz y1 from -1 1 argument 2"},
                                  {},
                                  "/accxyz",
                                  {0.5},
                                  Outcome::Malformed,
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A single rule line for addRule, with the text its refusal must contain.
struct RuleCase {
    const char* name;
    const char* rule;
    const char* error;  // a part of the error, or empty when the rule is taken
};

class OscRuleTest : public ::testing::TestWithParam<RuleCase> {};

// The rule is only parsed here; no message is played through it.
TEST_P(OscRuleTest, RuleIsTakenOrRefusedWithTheReason) {
    OscBatonMap map;
    const std::string error = map.addRule(GetParam().rule);
    // The empty case needs its own branch: find("") succeeds at position 0 in any string, so the
    // check below would pass even for a rule that was wrongly refused.
    if (std::string(GetParam().error).empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// The first case holds each optional part at once, range, argument number and a trailing comment,
// and must be taken. The others break one thing each: an address under /kovex/ cannot be mapped
// anew, a range from 1 to 1 has no width to scale over, argument 0 lies below the first one, and a
// word left over after a complete rule is refused and quoted.
INSTANTIATE_TEST_SUITE_P(
    Rules, OscRuleTest,
    ::testing::Values(RuleCase{"WithEveryPart", "/a dial 3 from -1 1 argument 2  # a tilt", ""},
                      RuleCase{"NoAddress", "dial 3", "starts with an OSC address"},
                      RuleCase{"BuiltInAddress", "/kovex/strike ignore", "built in"},
                      RuleCase{"UnknownAction", "/a jump", "the action must be"},
                      RuleCase{"StickOutOfRange", "/a strike 3", "the stick must be"},
                      RuleCase{"MissingDial", "/a dial", "the dial must be"},
                      RuleCase{"EmptyRange", "/a x1 from 1 1", "must differ"},
                      RuleCase{"ArgumentZero", "/a x1 argument 0", "the argument must be"},
                      RuleCase{"TrailingWord", "/a next now", "not \"now\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A file with a bad line makes load return false, even though the rule before that line is good.
TEST(OscMapFile, BadLineIsNamedWithItsFileAndNumber) {
    testsupport::TempDir dir;
    testsupport::writeText(dir.file("phone.map"), "# a phone\n\n/1/push1 strike 1\n/1/x wobble\n");
    OscBatonMap map;
    // Capturing has to start before load, which writes its message to stderr instead of returning
    // it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.load(dir.file("phone.map"), "conductor"));
    const std::string error = testing::internal::GetCapturedStderr();
    // The message opens with the name handed to load as its second argument, followed by the path
    // as it was given.
    EXPECT_NE(error.find("conductor: " + dir.file("phone.map") + " line 4: the action must be"),
              std::string::npos)
        << error;
}

TEST(OscMapFile, RulesOfAGoodFileAreTaken) {
    testsupport::TempDir dir;
    // The comment after the rule must be cut off, or its words would be refused as trailing ones.
    testsupport::writeText(dir.file("pd.map"), "/pd/bang next   # a bang\n");
    OscBatonMap map;
    ASSERT_TRUE(map.load(dir.file("pd.map"), "conductor"));
    std::vector<OscBatonMap::Report> reports;
    // Playing the address shows that the rule has reached the map, which the return value of load
    // alone would not prove.
    EXPECT_EQ(map.play("/pd/bang", {}, reports), OscBatonMap::Outcome::Played);
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
