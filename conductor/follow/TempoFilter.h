#pragma once

// A Kalman filter on two values, the time of the last beat and the tempo in milliseconds a
// score tick, corrected by the strikes of the beats.
//
// Between beats the phase moves on by the tempo and the tempo drifts by a share of itself; a
// strike lands around its beat with a spread that is a share of the beat's length.
class TempoFilter {
  public:
    // The spreads the filter assumes, as shares: of a beat's length for a strike, of the tempo
    // for its drift from one beat to the next.
    struct Spreads {
        double strike;
        double drift;
    };
    // The filter's state: the beat's time and the tempo, and their covariance.
    struct State {
        double phase;
        double tempo;
        double pPhase;
        double pCross;
        double pTempo;
    };

    explicit TempoFilter(const State& state) : state(state) {}
    // A beat set by one strike at `time`: the beat is as doubtful as a strike, which the next
    // strike, knowing the beat's length, puts in milliseconds.
    static TempoFilter fromOneStrike(double time, double msPerTick, double tempoVariance);

    // The beat `ticks` after the last one: where it falls, and the variance of that prediction.
    double nextBeat(double ticks) const { return state.phase + ticks * state.tempo; }
    double nextBeatVariance(double ticks, const Spreads& spreads) const;
    // Corrects the filter by a strike at `time` for the beat `ticks` after the last one; returns
    // the log of the likelihood the prediction gave that strike, up to a constant.
    double strike(double time, double ticks, const Spreads& spreads);

    const State& estimate() const { return state; }
    // The beat's variance is not known yet: it is a strike's, of a beat of unknown length.
    bool isFromOneStrike() const { return fromStrike; }

  private:
    double phaseVariance(double ticks, const Spreads& spreads) const;

    State state;
    bool fromStrike = false;
};
