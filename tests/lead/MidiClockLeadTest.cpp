// The MIDI clock lead over the library, told of beats in every order the player can give
// them: the same beat again, one before the start, a start while clocks are owed. It never
// divides by the clocks left (none left is one of the orders), never sends more clocks than
// the beats ask for, and starts at a song position it can send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "conductor/lead/MidiClockLead.h"
#include "tests/toolkit/StreamDeviceSetup.h"
#include "toolkit/MidiSender.h"

namespace {

constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kSongPosition = 0xF2;
constexpr int kClocksPerBeat = MidiClockLead::kClocksPerBeat;

// A beat whose clocks are all out within the wait after it, and one whose next clock, held
// half a clock's spacing after the last, waits seconds: the clocks sent stay where they are.
constexpr double kQuickBeatMs = 24;
constexpr double kSlowBeatMs = 100000;

struct Step {
    enum Kind { kStart, kBeat, kStop } kind;
    int fileBeat = 0;
    double msPerBeat = 0;
    int waitMs = 0;
};

Step start(int fileBeat) {
    return {Step::kStart, fileBeat, 0, 0};
}
Step beat(int fileBeat, double msPerBeat, int waitMs) {
    return {Step::kBeat, fileBeat, msPerBeat, waitMs};
}
Step stop() {
    return {Step::kStop, 0, 0, 0};
}

struct BeatOrder {
    const char* name;
    std::vector<Step> steps;
    // The clocks the beats ask for, all starts together, at most.
    long mostClocks;
    // In sixteenths, one at each start, within the 14 bits a song position has.
    std::vector<int> songPositions;
};
std::ostream& operator<<(std::ostream& os, const BeatOrder& c) {
    return os << c.name;
}

class ClockLeadBeatOrder : public ::testing::TestWithParam<BeatOrder> {
  protected:
    StreamDeviceSetup devices;
};

TEST_P(ClockLeadBeatOrder, SendsNoMoreClocksThanTheBeatsAskAndEachStartsSongPosition) {
    MidiSender output;
    ASSERT_EQ(output.open(1), 0);
    {
        MidiClockLead lead(output);
        for (const Step& step : GetParam().steps) {
            switch (step.kind) {
                case Step::kStart:
                    lead.started({step.fileBeat, 0});
                    break;
                case Step::kBeat:
                    lead.beat({{step.fileBeat, 0}, step.msPerBeat, true});
                    break;
                case Step::kStop:
                    lead.stopped();
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(step.waitMs));
        }
        lead.finish();
    }
    const std::vector<std::uint8_t> bytes = devices.outputBytes(1);
    long clocks = 0;
    std::vector<int> songPositions;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kClock) {
            ++clocks;
        } else if (bytes[i] == kSongPosition) {
            ASSERT_LT(i + 2, bytes.size());
            songPositions.push_back(bytes[i + 1] | bytes[i + 2] << 7);
            i += 2;
        }
    }
    EXPECT_LE(clocks, GetParam().mostClocks);
    EXPECT_EQ(songPositions, GetParam().songPositions);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ClockLeadBeatOrder,
    ::testing::Values(
        // Beat 0's clocks are out, beat 1 has sent none of its own, and beat 0 comes again
        // (a score opened with s counts its beats afresh): it asks for the clocks already sent.
        BeatOrder{
            "TheSameBeatAgainWithItsClocksOut",
            {start(0), beat(0, kQuickBeatMs, 150), beat(1, kSlowBeatMs, 50), beat(0, 500, 50)},
            2 * kClocksPerBeat,
            {0}},
        BeatOrder{"ABeatBeforeTheStart",
                  {start(2), beat(2, kQuickBeatMs, 150), beat(3, kSlowBeatMs, 50), beat(1, 500, 50),
                   beat(-1, 500, 50)},
                  2 * kClocksPerBeat,
                  {8}},
        BeatOrder{"TheSameBeatTwiceAtOnce",
                  {start(0), beat(0, 500, 0), beat(0, 500, 0), beat(1, kQuickBeatMs, 150)},
                  2 * kClocksPerBeat,
                  {0}},
        BeatOrder{"AStartAgainWhileClocksAreOwed",
                  {start(0), beat(0, 1000, 100), start(4), beat(4, kQuickBeatMs, 150),
                   beat(5, kQuickBeatMs, 150)},
                  kClocksPerBeat + 2 * kClocksPerBeat,
                  {0, 16}},
        BeatOrder{
            "AStartBeforeTheFileAndOnePastTheLastSongPosition",
            {start(-3), beat(-3, kQuickBeatMs, 100), start(5000), beat(5000, kQuickBeatMs, 100)},
            2 * kClocksPerBeat,
            {0, 0x3FFF}},
        BeatOrder{"BeatsWhileStopped",
                  {start(0), beat(0, kQuickBeatMs, 100), stop(), beat(1, kQuickBeatMs, 100),
                   beat(0, kQuickBeatMs, 100)},
                  kClocksPerBeat,
                  {0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
