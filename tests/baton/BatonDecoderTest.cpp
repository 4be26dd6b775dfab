/*
 * Feeds hand-written messages to a BatonLink through decodeAll and compares what the decoder
 * leaves behind: the latest readings, the histories, the calibration entries and the buf
 * registers. The status byte picks the kind of report, and for status 160 the first data byte
 * names the part. Parts change the readings as they come, while a history grows when a report is
 * complete. No device is opened by a plain BatonLink here; the calibration transfer test uses
 * LinkWithOutput to see the bytes sent back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conductor/baton/BatonLink.h"
#include "tests/baton/BatonTestSupport.h"

using batontest::decodeAll;
using batontest::Message;

namespace {

// One stream of stick 1 parts, where first data bytes 8, 9 and 10 carry x, y and z.
struct AssemblyCase {
    const char* name;
    std::vector<Message> messages;
    int reports;  // complete reports appended to the histories
};

class PositionAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(PositionAssemblyTest, AppendsOnlyCompleteReportsAndTellsEach) {
    BatonLink link;
    int told = 0;
    // Bound before any message is decoded, so the callback is counted from the first complete
    // report on.
    link.bindPositionReports([&told] { ++told; });
    decodeAll(link, GetParam().messages);
    EXPECT_EQ(told, GetParam().reports);
    // The three axes must grow together; a part stored alone would pair values of different
    // reports at the same index.
    EXPECT_EQ(link.x1History.getCount(), GetParam().reports);
    EXPECT_EQ(link.y1History.getCount(), GetParam().reports);
    EXPECT_EQ(link.z1History.getCount(), GetParam().reports);
}

// One complete report, then the given number of further copies of its third part: 15 gives
// eighteen messages and 16 gives nineteen.
std::vector<Message> withRepeatedThirdParts(int repeats) {
    std::vector<Message> messages = {{160, 8, 1}, {160, 9, 2}, {160, 10, 3}};
    messages.insert(messages.end(), repeats, Message{160, 10, 3});
    return messages;
}

// A report counts when its parts come once each and in order. In FirstRestarts the second 8
// discards the 9 before it, so the closing 10 finds no second part and nothing is appended.
INSTANTIATE_TEST_SUITE_P(
    Stick1, PositionAssemblyTest,
    ::testing::Values(
        AssemblyCase{"InOrder", {{160, 8, 10}, {160, 9, 20}, {160, 10, 30}}, 1},
        AssemblyCase{"MissingSecond", {{160, 8, 10}, {160, 10, 30}}, 0},
        AssemblyCase{"DoubledSecond", {{160, 8, 1}, {160, 9, 2}, {160, 9, 3}, {160, 10, 4}}, 0},
        AssemblyCase{"ThirdBeforeSecond", {{160, 8, 1}, {160, 10, 3}, {160, 9, 2}}, 0},
        AssemblyCase{"NoFirst", {{160, 9, 2}, {160, 10, 3}}, 0},
        AssemblyCase{"FirstRestarts", {{160, 8, 1}, {160, 9, 2}, {160, 8, 1}, {160, 10, 3}}, 0},
        AssemblyCase{"RepeatedThirdAddsNothing", withRepeatedThirdParts(15), 1},
        // The 8-bit mask comes back to 21 after sixteen more third parts.
        AssemblyCase{"MaskWrapsAfterSixteenThirds", withRepeatedThirdParts(16), 2},
        AssemblyCase{
            "TwoReports",
            {{160, 8, 1}, {160, 9, 2}, {160, 10, 3}, {160, 8, 4}, {160, 9, 5}, {160, 10, 6}},
            2}),
    [](const auto& info) { return std::string(info.param.name); });

// The six messages are stamped 1 to 6, one for each part of the two sticks.
TEST(BatonDecoder, CompletePositionReportFillsHistoriesAndReadings) {
    BatonLink link;
    decodeAll(
        link,
        {{160, 8, 10}, {160, 9, 20}, {160, 10, 30}, {160, 11, 40}, {160, 12, 50}, {160, 13, 60}});
    EXPECT_EQ(link.x1History.element(0), 10);
    EXPECT_EQ(link.y1History.element(0), 20);
    EXPECT_EQ(link.z1History.element(0), 30);
    EXPECT_EQ(link.x2History.element(0), 40);
    EXPECT_EQ(link.y2History.element(0), 50);
    EXPECT_EQ(link.z2History.element(0), 60);
    EXPECT_EQ(link.readings.x1, 10);
    EXPECT_EQ(link.readings.z2, 60);
    // A position is dated by its first part: x1 came at time 1 and x2 at time 4, not at 3 and 6
    // when the reports were completed.
    EXPECT_EQ(link.position1.time, 1);
    EXPECT_EQ(link.position2.time, 4);
}

TEST(BatonDecoder, IncompleteReportStillReachesReadings) {
    BatonLink link;
    // Stick 1 lacks its y part and stick 2 has y alone, so neither report can be completed.
    decodeAll(link, {{160, 8, 10}, {160, 10, 30}, {160, 12, 77}});
    EXPECT_EQ(link.readings.x1, 10);
    EXPECT_EQ(link.readings.z1, 30);
    EXPECT_EQ(link.readings.y2, 77);
    // An empty history reads 0 at element 0, which here differs from the 10 that was sent as x1.
    EXPECT_EQ(link.x1History.element(0), 0);
    EXPECT_EQ(link.y2History.getCount(), 0);
}

TEST(BatonDecoder, TriggerFirstPartSetsPendingButNoHistory) {
    BatonLink link;
    // Part 1 brings the strike value of stick 1 and its time; the x and y parts that would
    // complete the trigger are left out.
    decodeAll(link, {{160, 1, 90}}, 1234);
    EXPECT_EQ(link.readings.trigger1Pending, 1);
    EXPECT_EQ(link.readings.trigger1Time, 1234);
    EXPECT_EQ(link.readings.trigger1Value, 90);
    EXPECT_EQ(link.readings.trigger2Pending, 0);
    EXPECT_EQ(link.trigger1TimeHistory.getCount(), 0);
}

TEST(BatonDecoder, CompleteTriggersFillTheirStickHistories) {
    BatonLink link;
    // The parts are stamped 500, 501 and 502, and the history must keep 500, the moment of the
    // strike itself, not the arrival of its last part.
    decodeAll(link, {{160, 1, 90}, {160, 15, 41}, {160, 16, 42}}, 500);
    decodeAll(link, {{160, 2, 70}, {160, 17, 51}, {160, 18, 52}}, 900);
    EXPECT_EQ(link.trigger1TimeHistory.element(0), 500);
    EXPECT_EQ(link.trigger1ValueHistory.element(0), 90);
    EXPECT_EQ(link.trigger1XHistory.element(0), 41);
    EXPECT_EQ(link.trigger1YHistory.element(0), 42);
    EXPECT_EQ(link.trigger2TimeHistory.element(0), 900);
    EXPECT_EQ(link.trigger2ValueHistory.element(0), 70);
    EXPECT_EQ(link.trigger2XHistory.element(0), 51);
    EXPECT_EQ(link.trigger2YHistory.element(0), 52);
    EXPECT_EQ(link.readings.trigger1X, 41);
    EXPECT_EQ(link.readings.trigger2Y, 52);
    EXPECT_EQ(link.readings.trigger2Time, 900);
    EXPECT_EQ(link.trigger1XHistory.getCount(), 1);
}

TEST(BatonDecoder, PendingFlagIsOnlyEverSetByTheDecoder) {
    BatonLink link;
    decodeAll(link, {{160, 1, 90}});
    link.readings.trigger1Pending = 0;  // the score player took the strike
    // The x and y parts of the same strike come after the flag was cleared. Raising it again here
    // would make one strike look like two.
    decodeAll(link, {{160, 15, 1}, {160, 16, 2}});
    EXPECT_EQ(link.readings.trigger1Pending, 0);
}

TEST(BatonDecoder, DialsFillReadingsAndRollTheirHistory) {
    BatonLink link;
    // Sends 0 to 100, which is 101 reports, one more than the history holds. Element 0 is then the
    // newest, 100, and element 99 the oldest left, 1.
    for (int i = 0; i < 101; ++i) {
        decodeAll(link, {{160, 4, i}});
    }
    // First data bytes 4 to 7 select dials 0 to 3, so 7 lands in the last one.
    decodeAll(link, {{160, 7, 99}});
    EXPECT_EQ(link.readings.dials[0], 100);
    EXPECT_EQ(link.readings.dials[3], 99);
    EXPECT_EQ(link.dialHistory[0].element(0), 100);
    EXPECT_EQ(link.dialHistory[0].element(99), 1);  // report 0 was overwritten
    EXPECT_EQ(link.dialHistory[3].element(0), 99);
    // Dial 1 had no report, so its history must be untouched by the hundred-odd values sent to its
    // neighbour.
    EXPECT_EQ(link.dialHistory[1].element(0), 0);
}

// A switch code with the number of calls each of the two bound operations should get from it.
struct SwitchCase {
    int code;
    int silences;
    int nextScores;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, CallsTheBoundConductorOperation) {
    BatonLink link;
    int silences = 0;
    int nextScores = 0;
    link.bindConductor([&] { ++silences; }, [&] { ++nextScores; });
    decodeAll(link, {{160, 3, GetParam().code}}, 777);
    EXPECT_EQ(silences, GetParam().silences);
    EXPECT_EQ(nextScores, GetParam().nextScores);
    // The table also holds a code that may lie beyond the recorded ones; the condition keeps the
    // test from indexing switchTimes at kSwitchCodes or above.
    if (GetParam().code < BatonLink::kSwitchCodes) {
        EXPECT_EQ(link.switchTimes[GetParam().code], 777);
    }
}

// Codes 0 and 3 silence, 1 and 5 ask for the next score, and 2, 4 and 6 call neither.
INSTANTIATE_TEST_SUITE_P(Codes, SwitchTest,
                         ::testing::Values(SwitchCase{0, 1, 0}, SwitchCase{1, 0, 1},
                                           SwitchCase{2, 0, 0}, SwitchCase{3, 1, 0},
                                           SwitchCase{4, 0, 0}, SwitchCase{5, 0, 1},
                                           SwitchCase{6, 0, 0}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(BatonDecoder, SwitchWithNothingBoundOnlyRecordsItsTime) {
    BatonLink link;
    // With no conductor bound, codes 0 and 1 would both have an operation to call; decoding must
    // get past that and still store the stamps 40 and 41.
    decodeAll(link, {{160, 3, 0}, {160, 3, 1}}, 40);
    EXPECT_EQ(link.switchTimes[0], 40);
    EXPECT_EQ(link.switchTimes[1], 41);
}

struct ErrorLineCase {
    const char* name;
    Message message;
    bool errorPrint;
    // The whole of the error stream, so an empty string means that nothing may be printed.
    const char* expected;
};

class UnrecognizedReportTest : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(UnrecognizedReportTest, PrintsTheLineOnlyWhenAsked) {
    BatonLink link;
    // The printing starts off, so one toggle turns it on; a second would turn it off again.
    if (GetParam().errorPrint) {
        link.toggleErrorPrint();
    }
    ::testing::internal::CaptureStderr();
    decodeAll(link, {GetParam().message});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().expected);
}

// Only status 160 with an unknown part number is reported. The alive answer, part 14, is known,
// and the statuses 0xA9 and 0x90 are passed over in silence even with printing on.
INSTANTIATE_TEST_SUITE_P(
    Reports, UnrecognizedReportTest,
    ::testing::Values(
        ErrorLineCase{"UnknownKind",
                      {160, 19, 5},
                      true,
                      "Baton command not recognized: 0xa0, param1 = 19, param2 = 5\n"},
        ErrorLineCase{"KindZero",
                      {160, 0, 127},
                      true,
                      "Baton command not recognized: 0xa0, param1 = 0, param2 = 127\n"},
        ErrorLineCase{"NotAsked", {160, 19, 5}, false, ""},
        ErrorLineCase{"AliveAnswer", {160, 14, 0}, true, ""},
        ErrorLineCase{"UnusedStatus", {0xA9, 1, 2}, true, ""},
        ErrorLineCase{"NoteOn", {0x90, 60, 100}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatonDecoder, ErrorLineLeavesTheStreamInDecimal) {
    BatonLink link;
    link.toggleErrorPrint();
    ::testing::internal::CaptureStderr();
    decodeAll(link, {{160, 100, 26}});
    // std::hex stays set on a stream until it is changed back. Had the decoder left it on after
    // printing 0xa0, this 26 would come out as 1a.
    std::cerr << 26;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Baton command not recognized: 0xa0, param1 = 100, param2 = 26\n26");
}

TEST(BatonDecoder, CalibrationPartsReplaceOnlyTheirGroup) {
    BatonLink link;
    // Statuses 161 to 164 carry four bits each, highest first, so 1, 2, 3, 4 make 0x1234.
    decodeAll(link, {{161, 0, 1}, {162, 0, 2}, {163, 0, 3}, {164, 0, 4}});
    EXPECT_EQ(link.calibration.entries[0], 0x1234);
    // 0x1F is cut to 0xF and replaces the 2 alone, giving 0x1F34; without the cut the extra bit
    // would spoil the group above.
    decodeAll(link, {{162, 0, 0x1F}});  // only the low four bits of the data count
    EXPECT_EQ(link.calibration.entries[0], 0x1F34);
    // Entries run from 0 to 21, so index 22 is out of range and must not be taken for the end of a
    // transfer.
    decodeAll(link, {{161, 22, 1}});
    EXPECT_EQ(link.calibrationReceived, 0);
}

TEST(BatonDecoder, LastCalibrationPartCompletesTheTransfer) {
    batontest::LinkWithOutput out;
    BatonLink& link = out.link;
    // Entry 0 becomes 2 * 16 + 8 = 40, entry 1 becomes 5, and entry 3 becomes 1 * 16 = 16. They
    // show up below as hit1, set1 and set2.
    decodeAll(link, {{161, 0, 0}, {163, 0, 2}, {164, 0, 8}, {164, 1, 5}, {163, 3, 1}});
    ::testing::internal::CaptureStderr();
    // Status 164 for entry 21 is the last part of the last entry and closes the transfer. The
    // decoder then tries to write the file at once, and as no name was set the writer complains.
    decodeAll(link, {{164, 21, 3}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot write calib file--no file pointer\n");
    EXPECT_EQ(link.calibrationReceived, 1);
    EXPECT_EQ(link.calibration.entries[21], 3);
    EXPECT_EQ(link.readings.hit1, 40);
    EXPECT_EQ(link.readings.set1, 5);
    EXPECT_EQ(link.readings.set2, 16);
    EXPECT_EQ(link.isPositionReporting(), 1);
    // Completion also turns position reporting on, and the bytes of that one command are all that
    // may have been sent.
    EXPECT_EQ(out.takeSent(), batontest::commandBytes(17, 127));
}

TEST(BatonDecoder, BufRegistersTakeSevenBitGroups) {
    BatonLink link;
    // 1 in the highest group and 15 in the lowest give 0x1000 + 0xF = 4111.
    decodeAll(link, {{165, 3, 1}, {168, 3, 15}});
    EXPECT_EQ(link.bufValues[3], 0x100F);
    EXPECT_TRUE(link.bufValid[3]);
    EXPECT_EQ(link.bufValue(3), 4111);
    decodeAll(link, {{168, 4, 0x7F}});  // seven bits spill into the next group
    EXPECT_EQ(link.bufValue(4), 0x7F);
    // 0xF000 + 0xF00 + 0xF0 = 0xFFF0, or 65520; read as a signed 16-bit number that is 65520 -
    // 65536 = -16.
    decodeAll(link, {{165, 5, 15}, {166, 5, 15}, {167, 5, 15}});
    EXPECT_EQ(link.bufValue(5), -16);  // 0xFFF0, sign-extended
    // Registers run from 0 to 15. Index 16 must be dropped, not wrapped round to register 0, which
    // has received nothing and so still answers -1.
    decodeAll(link, {{165, 16, 1}});
    EXPECT_EQ(link.bufValue(0), -1);
}

TEST(BatonDecoder, BufValueOutsideTheRegistersSaysSo) {
    BatonLink link;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(link.bufValue(16), -1);
    EXPECT_EQ(link.bufValue(-1), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Invalid array index for buf: 16\nInvalid array index for buf: -1\n");
}

struct SequenceCase {
    const char* name;
    std::vector<int> numbers;
    int gaps;
};

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceTest, CountsGaps) {
    BatonLink link;
    for (int number : GetParam().numbers) {
        // The number travels in the second data byte, and each message is decoded by a call of its
        // own.
        decodeAll(link, {{0xAA, 0, number}});
    }
    EXPECT_EQ(link.sequenceGaps, GetParam().gaps);
    EXPECT_EQ(link.sequenceCount, static_cast<int>(GetParam().numbers.size()));
    EXPECT_EQ(link.lastSequence, GetParam().numbers.back());
}

// A gap is a number that is neither zero nor one more than the last. A fresh link counts as having
// seen 0, so 5, 6, 7 has one gap, at the 5, and 7, 0, 0 has one, at the 7.
INSTANTIATE_TEST_SUITE_P(Numbers, SequenceTest,
                         ::testing::Values(SequenceCase{"FreshLinkLastSawZero", {5, 6, 7}, 1},
                                           SequenceCase{"InOrder", {1, 2, 3}, 0},
                                           SequenceCase{"OneMissed", {1, 3}, 1},
                                           SequenceCase{"ZeroRestartsTheCount", {1, 2, 0, 1}, 0},
                                           SequenceCase{"ZeroIsNeverAGap", {7, 0, 0}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatonDecoder, SecondSequenceStatusCountsToo) {
    BatonLink link;
    // Both statuses feed the same count: 1 on 0xAB followed by 3 on 0xAA misses the 2.
    decodeAll(link, {{0xAB, 0, 1}, {0xAA, 0, 3}});
    EXPECT_EQ(link.sequenceCount, 2);
    EXPECT_EQ(link.sequenceGaps, 1);
}

TEST(BatonHistories, ResizingEmptiesEveryHistory) {
    BatonLink link;
    // Puts something into a history of each kind, a position, a dial and a trigger, so that the
    // zeros read after the resize can't be there merely because nothing was stored.
    decodeAll(link, {{160, 8, 1},
                     {160, 9, 2},
                     {160, 10, 3},
                     {160, 5, 9},
                     {160, 2, 1},
                     {160, 17, 2},
                     {160, 18, 3}});
    link.setHistorySize(5);
    EXPECT_EQ(link.x1History.getSize(), 5);
    EXPECT_EQ(link.trigger2TimeHistory.getSize(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(link.x1History.element(i), 0);
        EXPECT_EQ(link.dialHistory[1].element(i), 0);
        EXPECT_EQ(link.trigger2TimeHistory.element(i), 0);
    }
    EXPECT_EQ(link.z1History.getCount(), 0);
}

TEST(BatonHistoriesDeathTest, SizeBelowOneEndsTheProgram) {
    // The statement runs in a child process, so the exit it causes leaves the test program
    // running; the text is matched against the child's error stream.
    EXPECT_EXIT(BatonLink().setHistorySize(0), ::testing::ExitedWithCode(1),
                "Error: state size too small: 0");
}

}  // namespace
