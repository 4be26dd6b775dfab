#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"

namespace lead {

// conductor on the e2e stage, playing a score of the test's making, struck from the test: each
// strike is a stick 1 trigger written to the baton's FIFO, its time taken from the clock Link
// uses (CLOCK_MONOTONIC_RAW, in microseconds) just before.
class LeadStage : public e2e::ConductorStage {
  public:
    // score0.p: `bars` bars of `beatsPerBar` beats of 24 ticks, a Measure event before each.
    void writeBars(int beatsPerBar, int bars);
    std::int64_t strike();
    // Strikes `count` times, `intervalMs` apart from the last strike; the times of them.
    std::vector<std::int64_t> strikeEvery(int intervalMs, int count);
    static std::int64_t linkMicros();

  private:
    std::int64_t lastStrike = 0;
};

}  // namespace lead
