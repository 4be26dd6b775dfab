#include "conductor/score/BeatPredictor.h"

#include <cmath>

namespace {

double squared(double value) {
    return value * value;
}

}  // namespace

void BeatPredictor::start(double time, double msPerTick) {
    started = true;
    phase = time;
    tempo = msPerTick;
    pPhase = 0.0;
    pCross = 0.0;
    pTempo = squared(kStartTempoSpread * msPerTick);
    recentErrors.clear();
}

void BeatPredictor::hold(double time) {
    phase = time;
    pPhase = 0.0;
    pCross = 0.0;
    recentErrors.clear();
}

void BeatPredictor::strike(double time, double ticks) {
    if (ticks <= 0) {
        hold(time);
        return;
    }
    const double beatMs = ticks * tempo;
    // Predict: the phase moves on by the beat, the tempo drifts.
    double predictedPhase = phase + beatMs;
    double p00 = pPhase + 2 * ticks * pCross + ticks * ticks * pTempo;
    double p01 = pCross + ticks * pTempo;
    double p11 = pTempo + squared(kTempoDrift * tempo);
    const double strikeVariance = squared(kStrikeSpread * beatMs);
    const double innovation = time - predictedPhase;
    const double spread = std::sqrt(p00 + strikeVariance);
    const double mean = recentMean(innovation / spread);
    if (std::fabs(mean) > kChangeThreshold) {
        const double widen = squared(kChangeThreshold * mean * spread);
        p00 += widen;
        p11 += widen / (ticks * ticks);
        recentErrors.clear();
    }
    // Correct.
    const double s = p00 + strikeVariance;
    const double gainPhase = p00 / s;
    const double gainTempo = p01 / s;
    phase = predictedPhase + gainPhase * innovation;
    tempo += gainTempo * innovation;
    pPhase = (1 - gainPhase) * p00;
    pCross = (1 - gainPhase) * p01;
    pTempo = p11 - gainTempo * p01;
}

double BeatPredictor::recentMean(double error) {
    recentErrors.push_back(error);
    if (recentErrors.size() > static_cast<std::size_t>(kChangeRun)) {
        recentErrors.pop_front();
    }
    if (recentErrors.size() < static_cast<std::size_t>(kChangeRun)) {
        return 0.0;
    }
    double sum = 0.0;
    for (double each : recentErrors) {
        sum += each;
    }
    return sum / kChangeRun;
}
