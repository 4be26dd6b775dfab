/*
 * Runs the player pass by pass on a clock the test sets, and cuts the bytes of each pass into
 * timed messages for the note queries.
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
    // Both clocks are set before the step, because the player reads them during it.
    passTime = time;
    currentTime = static_cast<int>(std::floor(time));
    player.playbackStep();
    const Bytes bytes = takeSynthBytes();
    // A program change has one data byte, every other message the player sends two.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = (bytes[i] & 0xF0) == 0xC0 ? 2 : 3;
        if (i + length > bytes.size()) {
            break;
        }
        sent.push_back({time, Bytes(bytes.begin() + i, bytes.begin() + i + length)});
        i += length;
    }
}

void ExactPassFixture::sleepUntil(double time) {
    for (auto wake = player.wakeTime(); wake && *wake < time; wake = player.wakeTime()) {
        // A wake time may already be past; the clock must not run backwards.
        pass(std::max(*wake, passTime));
    }
    pass(time);
}

void ExactPassFixture::strikeAt(int time, double seenAt) {
    // Stops just short of the strike, so that events due earlier play first and no earlier pass
    // sees the trigger.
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
