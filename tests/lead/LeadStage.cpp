/*
 * Writes the score a test plays and strikes its beats, with lastStrike carrying the spacing from
 * one call to the next.
 */
#include "tests/lead/LeadStage.h"

#include <time.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/TestSupport.h"

namespace lead {

namespace {

constexpr std::uint8_t kBeatTicks = 24;

}  // namespace

void LeadStage::writeBars(int beatsPerBar, int bars) {
    std::vector<std::uint8_t> bytes;
    for (int bar = 0; bar < bars; ++bar) {
        for (int beat = 0; beat < beatsPerBar; ++beat) {
            // The third byte is the wait since the previous event, so a bar's first beat puts it
            // on the Measure event and 0 on the beat itself. Two bars of 3 give 0 0, 24, 24, then
            // 24 0, 24, 24.
            const std::uint8_t ticks = bar == 0 && beat == 0 ? 0 : kBeatTicks;
            if (beat == 0) {
                bytes.insert(bytes.end(), {3, 36, ticks});
                bytes.insert(bytes.end(), {3, 2, 0});
            } else {
                bytes.insert(bytes.end(), {3, 2, ticks});
            }
        }
    }
    // The score becomes a new file, leaving other links to the old one untouched; a missing file
    // is no error.
    std::filesystem::remove(work("score0.p"));
    testsupport::writeBytes(work("score0.p"), bytes);
}

std::int64_t LeadStage::linkMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

std::int64_t LeadStage::strike() {
    lastStrike = linkMicros();
    testsupport::writeBytes(work("frombaton"), {160, 1, 100});
    return lastStrike;
}

std::vector<std::int64_t> LeadStage::strikeEvery(int intervalMs, int count) {
    std::vector<std::int64_t> times;
    for (int n = 0; n < count; ++n) {
        if (lastStrike != 0) {
            // Counted from the last strike, so time spent since then shortens the sleep: 120 ms
            // into a 500 ms interval leaves 380. An overdue strike goes at once.
            const std::int64_t wait = lastStrike + std::int64_t{intervalMs} * 1000 - linkMicros();
            std::this_thread::sleep_for(std::chrono::microseconds(wait > 0 ? wait : 0));
        }
        times.push_back(strike());
    }
    return times;
}

}  // namespace lead
