#pragma once

#include <deque>

// Predicts when the next beat falls and is corrected by each strike: a Kalman filter on two
// values, the time of the last beat and the tempo in milliseconds a score tick, as score
// followers and accompaniment systems track a performer.
//
// Between beats the phase moves on by the tempo; the tempo drifts a little from beat to beat
// (kTempoDrift of itself); a strike lands around its beat with kStrikeSpread of a beat's length.
// The gains come from those spreads, so the first strikes of a piece set the tempo quickly and
// later ones correct it gently, and a single wavering strike moves the music by a fraction of
// its error. When the last kChangeRun strikes, each measured by the spread the filter expected,
// lie on average more than kChangeThreshold of it to one side, the performer has changed tempo:
// the filter starts again at the strike before that run, doubting its tempo as at the start,
// and takes the run's strikes again, so that it follows within a few beats.
//
// A third value, the tempo's rate of change, would follow a ramp without lag; tried with strikes
// spread 6 % of a beat, it let that spread into steady playing more than it gained on ramps (the
// bench's tapper replayed on the predictor alone: median error 19 ms against 16), so the tempo
// only drifts.
class BeatPredictor {
  public:
    // A strike's spread around its beat, and the tempo's drift a beat, as fractions.
    static constexpr double kStrikeSpread = 0.06;
    static constexpr double kTempoDrift = 0.002;
    // How far the written tempo may be from the one the performer takes at the start.
    static constexpr double kStartTempoSpread = 0.25;
    static constexpr int kChangeRun = 3;
    static constexpr double kChangeThreshold = 1.5;

    // The first strike: the beat is at `time`, the tempo is taken to be about `msPerTick`.
    void start(double time, double msPerTick);
    bool isStarted() const { return started; }
    // A strike at `time` for the beat `ticks` after the last one: the prediction for it,
    // corrected by it. A beat of no ticks says nothing of the tempo: it holds.
    void strike(double time, double ticks);
    // The beat is at `time` whatever was predicted, the tempo stays: after a hold point or a
    // wait, where the time since the last beat says nothing of the tempo.
    void hold(double time);
    void stop() { started = false; }

    // The estimate of the last beat's time, and of the tempo.
    double beatTime() const { return phase; }
    double msPerTick() const { return tempo; }
    // When the beat `ticks` after the last one falls.
    double nextBeat(double ticks) const { return phase + ticks * tempo; }

  private:
    struct Struck {
        double time;
        double ticks;
    };
    // One step of the filter; true when the strikes have strayed to one side for long enough.
    bool correct(double time, double ticks);
    void restartBeforeRun();
    // The mean of the last strikes' errors, once there are kChangeRun of them.
    double recentMean(double error);

    bool started = false;
    double phase = 0.0;
    double tempo = 1.0;
    // The covariance of phase and tempo.
    double pPhase = 0.0, pCross = 0.0, pTempo = 0.0;
    // The phase was set by a strike (the first, or one after a hold), with its spread.
    bool phaseFromOneStrike = false;
    // The last strikes' errors, each over the spread expected for it.
    std::deque<double> recentErrors;
    // The strikes since the one before the run of recentErrors, that one first.
    std::deque<Struck> run;
};
