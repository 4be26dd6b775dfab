#pragma once

#include <vector>

#include "conductor/follow/TempoFilter.h"

// Predicts when the next beat falls and is corrected by each strike: Bayesian online
// change-point detection (Adams and MacKay) over Kalman filters on the last beat's time and the
// tempo (TempoFilter), as score followers and accompaniment systems track a performer.
//
// The performer may have changed tempo at any beat, with kChangeChance. Each filter takes the
// strikes since one such beat, on the hypothesis that the tempo last changed there: it started
// from what the predictor knew then, with kTempoChange of the tempo more doubt of it. Each is
// weighted by how well it predicted the strikes since, and the prediction is the weighted mean.
// While the tempo holds, the longest filters weigh most and a wavering strike moves the music
// by a small share of its error; after a change, the filters that began at it soon outweigh
// the rest, and the music follows within a few beats. Past kFilters filters, the two oldest
// become the likelier of them.
//
// Filters that also track the tempo's rate of change would follow a ramp without lag; tried
// with strikes spread 6 % of a beat, they let that spread into the tempo more than they gained
// on ramps (the bench's tapper replayed on 100 takes: p95 error 47 ms against 46, and the tempo
// stayed within 2 % after a step far less often).
class BeatPredictor {
  public:
    // A strike's spread around its beat, and the tempo's drift a beat, as fractions.
    static constexpr TempoFilter::Spreads kSpreads{0.06, 0.001};
    // How far the written tempo may be from the one the performer takes at the start.
    static constexpr double kStartTempoSpread = 0.25;
    static constexpr double kChangeChance = 0.1;
    static constexpr double kTempoChange = 0.045;
    static constexpr int kFilters = 12;

    // The first strike: the beat is at `time`, the tempo is taken to be about `msPerTick`.
    void start(double time, double msPerTick);
    bool isStarted() const { return !filters.empty(); }
    // A strike at `time` for the beat `ticks` after the last one: the prediction for it,
    // corrected by it. A beat of no ticks says nothing of the tempo: it holds.
    void strike(double time, double ticks);
    // The beat is at `time` whatever was predicted, the tempo stays: after a hold point or a
    // wait, where the time since the last beat says nothing of the tempo.
    void hold(double time);
    void stop() { filters.clear(); }

    // The estimate of the last beat's time, and of the tempo.
    double beatTime() const;
    double msPerTick() const;
    // When the beat `ticks` after the last one falls, and the spread (standard deviation) of
    // that prediction, the strike's own spread left out.
    double nextBeat(double ticks) const { return beatTime() + ticks * msPerTick(); }
    double nextBeatSpread(double ticks) const;

  private:
    struct Weighted {
        TempoFilter filter;
        double weight;
    };
    // The mean and covariance of all the filters, the tempo `extraTempoVariance` more doubtful.
    TempoFilter::State mixture(double extraTempoVariance) const;
    void reweigh(const std::vector<double>& logLikelihoods);
    void mergeOldest();

    std::vector<Weighted> filters;
};
