/*
 * Keeps a running estimate of the last beat's time and the tempo. Each strike is compared with the
 * predicted beat, and the error is shared between time and tempo by how uncertain each was.
 */
#include "conductor/follow/TempoFilter.h"

#include <cmath>

namespace {

double squared(double value) {
    return value * value;
}

}  // namespace

TempoFilter TempoFilter::fromOneStrike(double time, double msPerTick, double tempoVariance) {
    TempoFilter filter({time, msPerTick, 0.0, 0.0, tempoVariance});
    filter.fromStrike = true;
    return filter;
}

double TempoFilter::phaseVariance(double ticks, const Spreads& spreads) const {
    return fromStrike ? squared(spreads.strike * ticks * state.tempo) : state.pPhase;
}

double TempoFilter::nextBeatVariance(double ticks, const Spreads& spreads) const {
    return phaseVariance(ticks, spreads) + 2 * ticks * state.pCross + ticks * ticks * state.pTempo;
}

double TempoFilter::strike(double time, double ticks, const Spreads& spreads) {
    const double strikeVariance = squared(spreads.strike * ticks * state.tempo);
    // Predict: the phase moves on by the beat, the tempo drifts.
    const double p00 = nextBeatVariance(ticks, spreads);
    const double p01 = state.pCross + ticks * state.pTempo;
    const double p11 = state.pTempo + squared(spreads.drift * state.tempo);
    const double predicted = nextBeat(ticks);
    const double innovation = time - predicted;
    const double s = p00 + strikeVariance;
    // Correct.
    const double gainPhase = p00 / s;
    const double gainTempo = p01 / s;
    // With ticks 100, tempo 5, strike spread 0.1 and tempo variance 0.25 after one strike, p00 is
    // 5000 and s 7500: a strike 30 ms late moves the beat 20 ms and the tempo 0.1.
    state.phase = predicted + gainPhase * innovation;
    state.tempo += gainTempo * innovation;
    state.pPhase = (1 - gainPhase) * p00;
    state.pCross = (1 - gainPhase) * p01;
    state.pTempo = p11 - gainTempo * p01;
    // Cleared only now, since phaseVariance() read it for p00; pPhase holds a real variance from
    // here on.
    fromStrike = false;
    return -0.5 * (innovation * innovation / s + std::log(s));
}
