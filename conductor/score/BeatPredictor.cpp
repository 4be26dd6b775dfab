#include "conductor/score/BeatPredictor.h"

#include <cmath>

namespace {

double squared(double value) {
    return value * value;
}

}  // namespace

void BeatPredictor::start(double time, double msPerTick) {
    started = true;
    tempo = msPerTick;
    pTempo = squared(kStartTempoSpread * msPerTick);
    hold(time);
}

// One strike set the phase: it is as doubtful as a strike, which the next strike, knowing the
// beat's length, puts in milliseconds.
void BeatPredictor::hold(double time) {
    phase = time;
    phaseFromOneStrike = true;
    pCross = 0.0;
    recentErrors.clear();
    run.assign(1, {time, 0.0});
}

void BeatPredictor::strike(double time, double ticks) {
    if (ticks <= 0) {
        hold(time);
        return;
    }
    run.push_back({time, ticks});
    if (run.size() > static_cast<std::size_t>(kChangeRun) + 1) {
        run.pop_front();
    }
    if (correct(time, ticks)) {
        restartBeforeRun();
    }
}

// The tempo changed as the run of strikes began: the filter starts again at the strike before
// the run, from the tempo it has, as doubtful of it as at a score's start, and takes the run's
// strikes once more, so that the tempo's gain is as high as the first strikes' and falls as
// new strikes come.
void BeatPredictor::restartBeforeRun() {
    const std::deque<Struck> strikes = run;
    start(strikes.front().time, tempo);
    for (std::size_t i = 1; i < strikes.size(); ++i) {
        run.push_back(strikes[i]);
        correct(strikes[i].time, strikes[i].ticks);
    }
    recentErrors.clear();
}

bool BeatPredictor::correct(double time, double ticks) {
    const double beatMs = ticks * tempo;
    const double strikeVariance = squared(kStrikeSpread * beatMs);
    if (phaseFromOneStrike) {
        pPhase = strikeVariance;
        phaseFromOneStrike = false;
    }
    // Predict: the phase moves on by the beat, the tempo drifts.
    const double predictedPhase = phase + beatMs;
    const double p00 = pPhase + 2 * ticks * pCross + ticks * ticks * pTempo;
    const double p01 = pCross + ticks * pTempo;
    const double p11 = pTempo + squared(kTempoDrift * tempo);
    const double innovation = time - predictedPhase;
    const double s = p00 + strikeVariance;
    const bool changed = std::fabs(recentMean(innovation / std::sqrt(s))) > kChangeThreshold;
    // Correct.
    const double gainPhase = p00 / s;
    const double gainTempo = p01 / s;
    phase = predictedPhase + gainPhase * innovation;
    tempo += gainTempo * innovation;
    pPhase = (1 - gainPhase) * p00;
    pCross = (1 - gainPhase) * p01;
    pTempo = p11 - gainTempo * p01;
    return changed;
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
