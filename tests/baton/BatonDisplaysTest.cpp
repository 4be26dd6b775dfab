/*
 * Checks the text of the two status displays and the arithmetic of the noise measurement. Values
 * enter the link as decoded messages, the way a device would send them, and the printed text is
 * captured from standard output. The buf display and the measurement also send requests for
 * registers, so those tests look at the collected output too. The measurement is driven step by
 * step: run sets the register about to be read, then calls noiseMeasurementStep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conductor/baton/BatonDisplays.h"
#include "conductor/baton/BatonLink.h"
#include "conductor/baton/NoiseMeasurement.h"
#include "tests/baton/BatonTestSupport.h"

using batontest::decodeAll;

namespace {

// Puts a value into a buf register the way the baton does, four groups at a time.
void setBuf(BatonLink& link, int reg, int value) {
    // The mask turns a negative value into its 16-bit pattern: -20 becomes 0xFFEC, sent as 15, 15,
    // 14, 12.
    const int v = value & 0xFFFF;
    decodeAll(link, {{165, reg, v >> 12},
                     {166, reg, (v >> 8) & 15},
                     {167, reg, (v >> 4) & 15},
                     {168, reg, v & 15}});
}

class BatonDisplaysTest : public ::testing::Test {
  protected:
    template <typename Draw>
    std::string captured(Draw draw) {
        ::testing::internal::CaptureStdout();
        draw();
        return ::testing::internal::GetCapturedStdout();
    }

    batontest::LinkWithOutput out;
    BatonLink& link = out.link;
};

// Drawing also asks for fresh values: sixteen registers, two messages each, three bytes a message.
// The values shown are those that had arrived before the call.
TEST_F(BatonDisplaysTest, BufDisplayMarksSilentRegistersAndAsksForAll) {
    EXPECT_EQ(captured([&] { printBufDisplay(link); }),
              "\rXXXX XXXX XXXX XXXX XXXX:XXXX:XXXX XXXX XXXX XXXX XXXX:XXXX XXXX XXXX:XXXX XXXX");
    EXPECT_EQ(out.takeSent().size(), 32u * 3);
}

// Every register first gets its own number, so a value in the wrong column would show. The width
// of four is a minimum: 12345 is printed whole and makes the line longer.
TEST_F(BatonDisplaysTest, BufDisplayRightAlignsValues) {
    for (int reg = 0; reg < 16; ++reg) {
        setBuf(link, reg, reg);
    }
    setBuf(link, 0, 5);
    setBuf(link, 1, -20);
    setBuf(link, 15, 12345);
    EXPECT_EQ(captured([&] { printBufDisplay(link); }),
              "\r   5  -20    2    3    4:   5:   6    7    8    9   10:  11   12   13:  14 12345");
}

TEST_F(BatonDisplaysTest, PositionDisplayShowsZerosBeforeAnyReport) {
    EXPECT_EQ(captured([&] { printPositionDisplay(link); }),
              "\rStick1:    0,   0,   0.   Stick2:    0,   0,   0.   Dials:    0,   0,   0,   0 ");
}

// The lone first part with 99 belongs to a report that was never finished, so x of stick 1 stays
// at 1. Dials have a single part and show at once.
TEST_F(BatonDisplaysTest, PositionDisplayShowsOnlyCompleteReports) {
    decodeAll(link, {{160, 8, 1},
                     {160, 9, 22},
                     {160, 10, 127},
                     {160, 11, 4},
                     {160, 12, 5},
                     {160, 13, 6},
                     {160, 8, 99},
                     {160, 4, 10},
                     {160, 7, 70}});
    EXPECT_EQ(captured([&] { printPositionDisplay(link); }),
              "\rStick1:    1,  22, 127.   Stick2:    4,   5,   6.   Dials:   10,   0,   0,  70 ");
    EXPECT_TRUE(out.takeSent().empty());
}

class NoiseMeasurementTest : public BatonDisplaysTest {
  protected:
    // Runs a whole measurement; before each step, answer(frame, register) is what the
    // register holds (nothing when it returns -1 for a register never answered).
    template <typename Answer>
    std::string run(Answer answer) {
        return run(link, answer);
    }

    template <typename Answer>
    std::string run(BatonLink& target, Answer answer) {
        noise.state = NoiseMeasurement::Requested;
        ::testing::internal::CaptureStdout();
        // A whole measurement is 20 frames of 16 registers, one register a step: 320 steps.
        for (int step = 0; step < 320; ++step) {
            // Until the first step has taken the request, frame and index may be left from an
            // earlier run; that step reads frame 0, register 0.
            const int frame = noise.state == NoiseMeasurement::Requested ? 0 : noise.frame;
            const int reg = noise.state == NoiseMeasurement::Requested ? 0 : noise.index;
            const int value = answer(frame, reg);
            // Only kSilent leaves the register alone; any other answer, -1 included, is sent as a
            // value.
            if (value != kSilent) {
                setBuf(target, reg, value);
            }
            noiseMeasurementStep(target, noise);
        }
        return ::testing::internal::GetCapturedStdout();
    }

    // Outside the range of 16 bits, so it cannot be mistaken for a register's value.
    static constexpr int kSilent = -99999;
    NoiseMeasurement noise;
};

// Means and deviations are whole numbers, cut off. Register 2 has nine samples of 10 and ten of
// 30: mean 390 / 19 = 20, deviation 190 / 19 = 10. Register 4 has eighteen of 50 and a 0: mean 47,
// deviation (54 + 47) / 19 = 5.
TEST_F(NoiseMeasurementTest, PrintsMeanAbsoluteDeviationOfFramesOneToNineteen) {
    const std::string printed = run([](int frame, int reg) {
        switch (reg) {
            case 0:
                return frame == 19 ? 19 : 0;  // mean 1, deviation (18 + 18) / 19 = 1
            case 1:
                return frame == 0 ? 1000 : 7;  // frame 0 does not count
            case 2:
                return frame % 2 == 0 ? 10 : 30;
            case 3:
                return 100;
            case 4:
                return frame == 5 ? 2048 : 50;  // out of range: the slot keeps 0
            default:
                return 0;
        }
    });
    EXPECT_EQ(printed, "buffnoise= 1 0 10 0 5 0 0 0 0 0 0 0 0 0 0 0 \n");
    EXPECT_EQ(noise.state, NoiseMeasurement::Idle);
    EXPECT_EQ(noise.frame, 0);
    EXPECT_EQ(noise.index, 0);
    // Six bytes go out at each step, and the last step has already come round to asking for
    // register 0.
    const std::vector<std::uint8_t> sent = out.takeSent();
    EXPECT_EQ(std::vector<std::uint8_t>(sent.end() - 6, sent.end()),
              batontest::bytesOf({{160, 15, 0}, {175, 0, 0}}));
    EXPECT_EQ(sent.size(), 320u * 6);
}

// The second run needs a fresh link, on which register 5 has never answered, but shares the
// fixture's noise and so its old samples. Their mean is 380 / 19 = 20 and their deviation (180 +
// 180) / 19 = 18.
TEST_F(NoiseMeasurementTest, SilentRegisterReportsEveryStepAndKeepsEarlierSamples) {
    run([](int frame, int reg) { return reg == 5 && frame % 2 == 1 ? 38 : 0; });
    batontest::LinkWithOutput fresh;
    const std::string printed =
        run(fresh.link, [](int, int reg) { return reg == 5 ? kSilent : 0; });
    std::string expected;
    for (int frame = 0; frame < 20; ++frame) {
        expected += "buf error,ii= 5 \n";
    }
    // Register 5's slots still hold the first run's samples: 10 of 38 and 9 of 0.
    expected += "buffnoise= 0 0 0 0 0 18 0 0 0 0 0 0 0 0 0 0 \n";
    EXPECT_EQ(printed, expected);
}

TEST_F(NoiseMeasurementTest, RequestWhileRunningStartsAfresh) {
    noise.state = NoiseMeasurement::Requested;
    setBuf(link, 0, 1);
    ::testing::internal::CaptureStdout();
    // Forty steps end in the middle of frame 2, so a frame of 0 and an index of 1 afterwards can
    // only come from a restart whose first step handled register 0.
    for (int step = 0; step < 40; ++step) {
        noiseMeasurementStep(link, noise);
    }
    noise.state = NoiseMeasurement::Requested;
    noiseMeasurementStep(link, noise);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(noise.state, NoiseMeasurement::Running);
    EXPECT_EQ(noise.frame, 0);
    EXPECT_EQ(noise.index, 1);
}

}  // namespace
