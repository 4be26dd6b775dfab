// Score files come from anywhere: whatever one holds is read and played by the clock and by
// strikes, with the baton's sticks and dials where the input puts them.
#include <cstddef>
#include <cstdint>

#include "conductor/baton/BatonReadings.h"
#include "conductor/player/ScorePlayer.h"
#include "fuzz/FuzzWorkspace.h"
#include "toolkit/MidiSender.h"

namespace {

// The first bytes set up the performance; the rest is the score file.
struct Performance {
    static constexpr std::size_t kBytes = 4;

    explicit Performance(const std::uint8_t* data)
        : noBatonMode((data[0] & 1) != 0),
          strikePeriod(data[1] * 8),
          startMeasure(data[2] % 4 + 1),
          stickHeight(data[3]),
          dial(data[0] >> 1) {}

    bool noBatonMode;
    int strikePeriod;  // 0: the baton is never struck
    int startMeasure;
    std::int16_t stickHeight;
    std::int16_t dial;
};

constexpr int kPlayedMilliseconds = 20000;

struct Stage {
    FuzzWorkspace workspace{0, 2};
    MidiSender synthOut;
    MidiSender batonOut;

    Stage() {
        synthOut.open(0);
        batonOut.open(1);
    }
};

void perform(ScorePlayer& player, BatonReadings& readings, int& currentTime,
             const Performance& performance) {
    for (currentTime = 1; currentTime <= kPlayedMilliseconds; ++currentTime) {
        if (performance.strikePeriod != 0 && currentTime % performance.strikePeriod == 0) {
            readings.trigger1Pending = 1;
            readings.trigger1Time = currentTime;
        }
        player.playbackStep();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stage stage;
    if (size < Performance::kBytes) {
        return 0;
    }
    const Performance performance(data);
    const FuzzWorkspace::Visit visit(stage.workspace);
    stage.workspace.writeFile("score0.p", data + Performance::kBytes, size - Performance::kBytes);

    BatonReadings readings;
    readings.y1 = readings.z1 = readings.y2 = readings.z2 = performance.stickHeight;
    for (std::int16_t& dial : readings.dials) {
        dial = performance.dial;
    }
    int currentTime = 0;
    ScorePlayer player(stage.synthOut, stage.batonOut, readings, currentTime);
    if (performance.noBatonMode) {
        player.toggleNoBatonMode();
    }
    player.setStartMeasure(performance.startMeasure);
    player.nextScore();
    perform(player, readings, currentTime, performance);
    player.silenceAll();
    return 0;
}
