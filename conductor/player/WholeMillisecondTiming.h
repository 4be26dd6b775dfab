#pragma once

#include "conductor/player/PlaybackTiming.h"

struct PlaybackState;

// The player's own rule, whole milliseconds throughout: the pending event runs on the first
// pass whose currentTime is later than the state's dueTime, at most one event a pass (events
// due together run on successive passes, a millisecond or more apart), the next due time counts
// from the pass that ran the event, and a tempo taken from the baton or the clock is cut to
// whole milliseconds a tick.
class WholeMillisecondTiming : public PlaybackTiming {
  public:
    WholeMillisecondTiming(PlaybackState& state, const int& currentTime)
        : state(state), currentTime(currentTime) {}

    void startScore() override;
    bool isDue() const override;
    void scheduleNext(int delta, float tempo, bool noBatonMode) override;
    // The beat's events count from its pass like any other: nothing to do.
    void startBeat() override {}
    float beatTempo(long long interval, long long ticks) const override;
    bool runsEveryDueEvent() const override { return false; }
    double wakeTime() const override;

  private:
    PlaybackState& state;
    const int& currentTime;
};
