#include "conductor/player/WholeMillisecondTiming.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "conductor/player/PlaybackState.h"

namespace {

// Times far beyond what a score can reach are held at the ends of the int range rather than
// converted out of range.
int saturated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

// A due time of 0 makes the first event of a score played by the clock run on the first pass.
void WholeMillisecondTiming::startScore() {
    state.dueTime = 0;
}

bool WholeMillisecondTiming::isDue() const {
    return currentTime > state.dueTime;
}

// Clock and baton modes cut the tempo to whole milliseconds first; no-baton mode multiplies in
// floating point and cuts the sum.
void WholeMillisecondTiming::scheduleNext(int delta, float tempo, bool noBatonMode) {
    const double perTick = noBatonMode ? static_cast<double>(tempo) : saturated(tempo);
    state.dueTime = saturated(static_cast<double>(currentTime) + delta * perTick);
}

float WholeMillisecondTiming::beatTempo(long long interval, long long ticks) const {
    // Whole milliseconds per tick, held in 16 bits.
    return static_cast<float>(static_cast<std::int16_t>(interval / ticks));
}

double WholeMillisecondTiming::wakeTime() const {
    return state.dueTime + 1.0;
}
