#include "conductor/player/ExactTiming.h"

namespace {

// A pass this late is no jitter of the machine but a stall of the loop (a dialog waiting for
// its answer, a stopped process): the timeline starts again from the pass rather than play
// everything it missed at once.
constexpr double kStallMs = 100.0;

}  // namespace

void ExactTiming::scheduleNext(int delta, float tempo, bool /*noBatonMode*/) {
    const double from = anchored && passTime - due <= kStallMs ? due : passTime;
    anchor(from + delta * static_cast<double>(tempo));
}

float ExactTiming::beatTempo(long long interval, long long ticks) const {
    return static_cast<float>(static_cast<double>(interval) / static_cast<double>(ticks));
}

void ExactTiming::anchor(double time) {
    due = time;
    anchored = true;
}
