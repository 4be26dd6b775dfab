#pragma once

#include "conductor/player/PlaybackTiming.h"

// Timing to the fraction of a millisecond: every event due at or before the pass's time runs
// in that pass, in score order, so a chord written as events a tick of 0 apart leaves in one
// burst; each due time counts from the due time of the event before it, not from the pass
// that happened to run it, so lateness does not add up and a beat's notes fall where the
// written proportions put them; a strike's tempo is its interval over the ticks, unrounded.
//
// The time is the main loop's passTime, milliseconds since the start to the microsecond, from
// the clock its waits use. A beat predictor can drive it through anchor: "the pending event is
// due at this time", at the tempo it gives to scheduleNext.
class ExactTiming : public PlaybackTiming {
  public:
    explicit ExactTiming(const double& passTime) : passTime(passTime) {}

    void startScore() override { anchored = false; }
    bool isDue() const override { return !anchored || passTime >= due; }
    void scheduleNext(int delta, float tempo, bool noBatonMode) override;
    void startBeat() override { anchor(passTime); }
    float beatTempo(long long interval, long long ticks) const override;
    bool runsEveryDueEvent() const override { return true; }
    double wakeTime() const override { return anchored ? due : passTime; }

    // The pending event's due time; the events after it count from it.
    void anchor(double time);

  private:
    const double& passTime;
    // Unanchored, the pending event is due at once and the timeline starts at the pass that
    // runs it: a score's first event, which the program may start long before its first pass.
    bool anchored = false;
    double due = 0.0;
};
