/*
 * Drives the player one pass at a time at exact times and records each message with the time of
 * its pass. strikeAt() goes through sleepUntil(), which goes through pass(), where the clocks are
 * set before the player steps.
 */
#include "tests/score/ExactPassFixture.h"

#include <algorithm>
#include <cmath>

namespace {

bool isSounding(const Bytes& message) {
    return (message[0] & 0xF0) == 0x90 && message[2] != 0;
}

}  // namespace

void ExactPassFixture::pass(double time) {
    passTime = time;
    currentTime = static_cast<int>(std::floor(time));
    player.playbackStep();
    const Bytes bytes = takeSynthBytes();
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        // Output is split into threes, so scores used here must send three-byte messages only.
        sent.push_back({time, Bytes(bytes.begin() + i, bytes.begin() + i + 3)});
    }
}

void ExactPassFixture::sleepUntil(double time) {
    for (auto wake = player.wakeTime(); wake && *wake < time; wake = player.wakeTime()) {
        // The wake time is asked for again after each pass, and one already gone by is moved up so
        // that time never runs backwards.
        pass(std::max(*wake, passTime));
    }
    pass(time);
}

void ExactPassFixture::strikeAt(int time, double seenAt) {
    // Earlier wake times are passed first, so that none of those passes takes the strike.
    sleepUntil(seenAt - 0.001);
    readings.trigger1Pending = 1;
    readings.trigger1Time = time;
    pass(seenAt);
}

std::vector<double> ExactPassFixture::noteOnTimes(int key) const {
    std::vector<double> times;
    for (const Sent& s : sent) {
        if (isSounding(s.message) && s.message[1] == key) {
            times.push_back(s.time);
        }
    }
    return times;
}

std::vector<int> ExactPassFixture::soundedKeys() const {
    std::vector<int> keys;
    for (const Sent& s : sent) {
        if (isSounding(s.message)) {
            keys.push_back(s.message[1]);
        }
    }
    return keys;
}
