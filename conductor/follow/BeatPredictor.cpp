#include "conductor/follow/BeatPredictor.h"

#include <algorithm>
#include <cmath>

namespace {

double squared(double value) {
    return value * value;
}

}  // namespace

void BeatPredictor::start(double time, double msPerTick) {
    filters.assign(
        1,
        {TempoFilter::fromOneStrike(time, msPerTick, squared(kStartTempoSpread * msPerTick)), 1.0});
}

void BeatPredictor::hold(double time) {
    const TempoFilter::State all = mixture(0.0);
    filters.assign(1, {TempoFilter::fromOneStrike(time, all.tempo, all.pTempo), 1.0});
}

void BeatPredictor::strike(double time, double ticks) {
    if (ticks <= 0) {
        hold(time);
        return;
    }
    // A beat set by one strike has its tempo in doubt already: a change there says no more.
    if (!filters.front().filter.isFromOneStrike()) {
        const TempoFilter changed(mixture(squared(kTempoChange * msPerTick())));
        for (Weighted& each : filters) {
            each.weight *= 1 - kChangeChance;
        }
        filters.push_back({changed, kChangeChance});
    }
    std::vector<double> logLikelihoods;
    for (Weighted& each : filters) {
        logLikelihoods.push_back(each.filter.strike(time, ticks, kSpreads));
    }
    reweigh(logLikelihoods);
    if (filters.size() > static_cast<std::size_t>(kFilters)) {
        mergeOldest();
    }
}

// The two oldest filters become the likelier of them, with both weights: while the tempo holds,
// that is the oldest, which has taken the most strikes; after a change, the one that began
// there.
void BeatPredictor::mergeOldest() {
    const double weight = filters[0].weight + filters[1].weight;
    const std::size_t dropped = filters[0].weight < filters[1].weight ? 0 : 1;
    filters.erase(filters.begin() + static_cast<std::ptrdiff_t>(dropped));
    filters.front().weight = weight;
}

// Weights times likelihoods, in logarithms from the likeliest so that a strike far from every
// prediction leaves weights to share.
void BeatPredictor::reweigh(const std::vector<double>& logLikelihoods) {
    std::vector<double> logWeights;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        logWeights.push_back(std::log(filters[i].weight) + logLikelihoods[i]);
    }
    const double likeliest = *std::max_element(logWeights.begin(), logWeights.end());
    double sum = 0.0;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        filters[i].weight = std::exp(logWeights[i] - likeliest);
        sum += filters[i].weight;
    }
    for (Weighted& each : filters) {
        each.weight /= sum;
    }
}

double BeatPredictor::beatTime() const {
    double sum = 0.0;
    for (const Weighted& each : filters) {
        sum += each.weight * each.filter.estimate().phase;
    }
    return sum;
}

double BeatPredictor::msPerTick() const {
    double sum = 0.0;
    for (const Weighted& each : filters) {
        sum += each.weight * each.filter.estimate().tempo;
    }
    return sum;
}

double BeatPredictor::nextBeatSpread(double ticks) const {
    const double mean = nextBeat(ticks);
    double variance = 0.0;
    for (const Weighted& each : filters) {
        variance += each.weight * (each.filter.nextBeatVariance(ticks, kSpreads) +
                                   squared(each.filter.nextBeat(ticks) - mean));
    }
    return std::sqrt(variance);
}

TempoFilter::State BeatPredictor::mixture(double extraTempoVariance) const {
    const double phase = beatTime();
    const double tempo = msPerTick();
    TempoFilter::State all{phase, tempo, 0.0, 0.0, extraTempoVariance};
    for (const Weighted& each : filters) {
        const TempoFilter::State& one = each.filter.estimate();
        all.pPhase += each.weight * (one.pPhase + squared(one.phase - phase));
        all.pCross += each.weight * (one.pCross + (one.phase - phase) * (one.tempo - tempo));
        all.pTempo += each.weight * (one.pTempo + squared(one.tempo - tempo));
    }
    return all;
}
