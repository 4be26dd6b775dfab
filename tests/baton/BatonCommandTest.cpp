/*
 * Checks the bytes a BatonLink sends for its commands and the local state it keeps beside them.
 * The fixture holds one link whose output is collected; a test calls the link, then compares
 * takeSent with bytes listed or built in the test. takeSent also empties the collection, so a
 * later comparison sees only what was sent since. The alive tests put messages into the link's
 * queue by hand to play the answering device.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "conductor/baton/BatonLink.h"
#include "tests/baton/BatonTestSupport.h"

using batontest::bytesOf;
using batontest::commandBytes;

namespace {

class BatonCommandTest : public ::testing::Test {
  protected:
    batontest::LinkWithOutput out;
    // Declared after out because members are initialized in order of declaration and this one
    // refers into out.
    BatonLink& link = out.link;
};

struct ActionCase {
    const char* name;
    std::function<void(BatonLink&)> operation;
    int code;
};

class BatonActionTest : public BatonCommandTest,
                        public ::testing::WithParamInterface<ActionCase> {};

TEST_P(BatonActionTest, SendsThePrefixThenTheAction) {
    GetParam().operation(link);
    EXPECT_EQ(out.takeSent(), commandBytes(14, GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BatonActionTest,
    ::testing::Values(ActionCase{"SetTriggerLevels", &BatonLink::setTriggerLevels, 3},
                      ActionCase{"CenterStick1", &BatonLink::centerStick1, 4},
                      ActionCase{"CenterStick2", &BatonLink::centerStick2, 5},
                      ActionCase{"IncreaseZ", &BatonLink::increaseZSensitivity, 6},
                      ActionCase{"DecreaseZ", &BatonLink::decreaseZSensitivity, 7},
                      ActionCase{"IncreaseXY", &BatonLink::increaseXYSensitivity, 8},
                      ActionCase{"DecreaseXY", &BatonLink::decreaseXYSensitivity, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// The On and Off calls return the flag as it was before: 0 on the first On, 1 on the later Off.
// The flag is 0 or 1, but the data byte sent for on is 127. Two toggles from on send off, then on.
TEST_F(BatonCommandTest, ReportingCommandsTrackTheFlag) {
    EXPECT_EQ(link.positionReportingOn(), 0);
    EXPECT_EQ(link.isPositionReporting(), 1);
    EXPECT_EQ(out.takeSent(), commandBytes(17, 127));
    link.togglePositionReporting();
    link.togglePositionReporting();
    EXPECT_EQ(link.isPositionReporting(), 1);
    std::vector<std::uint8_t> expected = commandBytes(17, 0);
    const std::vector<std::uint8_t> on = commandBytes(17, 127);
    expected.insert(expected.end(), on.begin(), on.end());
    EXPECT_EQ(out.takeSent(), expected);
    EXPECT_EQ(link.positionReportingOff(), 1);
    link.setPositionReporting(0);
    EXPECT_EQ(link.isPositionReporting(), 0);
}

// These are the bytes of an off command, but sent raw they bypass the flag, which then no longer
// tells what the device was last asked to do.
TEST_F(BatonCommandTest, BareMessagesLeaveTheFlagAlone) {
    link.positionReportingOn();
    link.send(160, 17, 0, 0);
    EXPECT_EQ(link.isPositionReporting(), 1);
}

// Error printing is a local setting: toggling it sends nothing.
TEST_F(BatonCommandTest, ErrorPrintToggles) {
    EXPECT_EQ(link.isErrorPrint(), 0);
    link.toggleErrorPrint();
    EXPECT_EQ(link.isErrorPrint(), 1);
    link.toggleErrorPrint();
    EXPECT_EQ(link.isErrorPrint(), 0);
    EXPECT_TRUE(out.takeSent().empty());
}

TEST_F(BatonCommandTest, RequestsAskForTheCalibrationAndEveryRegister) {
    link.requestCalibrationDump();
    EXPECT_EQ(out.takeSent(), commandBytes(16, 0));
    link.requestBufValues();
    std::vector<std::uint8_t> expected;
    for (int reg = 0; reg < 16; ++reg) {
        const std::vector<std::uint8_t> request = commandBytes(15, reg);
        expected.insert(expected.end(), request.begin(), request.end());
    }
    EXPECT_EQ(out.takeSent(), expected);
}

// The exchange an alive test sends: reporting off, the request 14 with data 0, then reporting back
// to what it was, 127 or 0. Each command is preceded by its 175 message.
std::vector<std::uint8_t> aliveTestBytes(int restoredReporting) {
    return bytesOf({{175, 0, 0},
                    {160, 17, 0},
                    {175, 0, 0},
                    {160, 14, 0},
                    {175, 0, 0},
                    {160, 17, restoredReporting}});
}

TEST_F(BatonCommandTest, AliveTestWithoutAnswerIsDeadAndRestoresReporting) {
    link.positionReportingOn();
    // Drops the bytes of the On command so that the next comparison holds the alive test alone.
    out.takeSent();
    EXPECT_EQ(link.isAlive(), 0);
    EXPECT_EQ(out.takeSent(), aliveTestBytes(127));
    EXPECT_EQ(link.isPositionReporting(), 1);
}

TEST_F(BatonCommandTest, AliveTestWithReportingOffEndsWithOff) {
    EXPECT_EQ(link.isAlive(), 0);
    EXPECT_EQ(out.takeSent(), aliveTestBytes(0));
    EXPECT_EQ(link.isPositionReporting(), 0);
}

// Action 0 is not sent as a plain command: it runs the whole exchange, with reporting switched off
// and restored around it.
TEST_F(BatonCommandTest, SendActionZeroRunsTheAliveTest) {
    link.sendAction(0);
    EXPECT_EQ(out.takeSent(), aliveTestBytes(0));
}

struct QueuedCase {
    const char* name;
    std::vector<batontest::Message> queued;
    int alive;
};

class AliveAnswerTest : public BatonCommandTest,
                        public ::testing::WithParamInterface<QueuedCase> {};

// The count after the test equals the number inserted, so isAlive looks through the queue without
// taking anything out; the reports around the answer are still there to be decoded.
TEST_P(AliveAnswerTest, FindsTheAnswerAnywhereInTheQueueAndLeavesItThere) {
    std::uint32_t time = 1;
    for (const batontest::Message& m : GetParam().queued) {
        link.insert(TimedMessage{time++, static_cast<std::uint8_t>(m.status),
                                 static_cast<std::uint8_t>(m.data1),
                                 static_cast<std::uint8_t>(m.data2), 0});
    }
    EXPECT_EQ(link.isAlive(), GetParam().alive);
    EXPECT_EQ(link.getCount(), static_cast<int>(GetParam().queued.size()));
}

// An answer must match in status, kind and data: 160, 14, 0. The last two cases differ from it in
// one byte per message.
INSTANTIATE_TEST_SUITE_P(
    Queues, AliveAnswerTest,
    ::testing::Values(QueuedCase{"AnswerAlone", {{160, 14, 0}}, 1},
                      QueuedCase{"AnswerFirst", {{160, 14, 0}, {160, 8, 1}, {160, 9, 2}}, 1},
                      QueuedCase{"AnswerAmongReports", {{160, 8, 1}, {160, 14, 0}, {160, 9, 2}}, 1},
                      QueuedCase{"OtherAction", {{160, 14, 4}}, 0},
                      QueuedCase{"NearMisses", {{161, 14, 0}, {160, 13, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatonCommandTest, StartCalibrationWriteStopsReportingAndAsksForTheDump) {
    link.positionReportingOn();
    out.takeSent();
    EXPECT_EQ(link.startCalibrationWrite(out.file("calib.def")), 1);
    // Reporting must go off before the dump is asked for, and the flag follows it.
    std::vector<std::uint8_t> expected = commandBytes(17, 0);
    const std::vector<std::uint8_t> dump = commandBytes(16, 0);
    expected.insert(expected.end(), dump.begin(), dump.end());
    EXPECT_EQ(out.takeSent(), expected);
    EXPECT_EQ(link.isPositionReporting(), 0);
}

// Each 16-bit entry goes out as four 4-bit groups, highest first, under statuses 161 to 164 with
// the entry number as first data byte. Entry 1 holds 0x1235 and gives 1, 2, 3, 5. The negative
// entry 0 checks that the sign bits travel as plain groups: 15, 15, 15, 14.
TEST_F(BatonCommandTest, SendCalibrationSendsFourGroupsPerEntry) {
    for (int i = 0; i < BatonCalibration::kEntries; ++i) {
        link.calibration.entries[i] = static_cast<std::int16_t>(0x1234 + i);
    }
    link.calibration.entries[0] = -2;  // 0xFFFE
    link.sendCalibration();
    std::vector<std::uint8_t> expected =
        bytesOf({{161, 0, 15}, {162, 0, 15}, {163, 0, 15}, {164, 0, 14}});
    for (int i = 1; i < BatonCalibration::kEntries; ++i) {
        const int v = 0x1234 + i;
        const std::vector<std::uint8_t> entry = bytesOf({{161, i, v >> 12},
                                                         {162, i, (v >> 8) & 15},
                                                         {163, i, (v >> 4) & 15},
                                                         {164, i, v & 15}});
        expected.insert(expected.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(out.takeSent(), expected);
}

}  // namespace
