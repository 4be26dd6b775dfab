#pragma once

// When the score player's pending event is due, how many due events one pass runs, and the
// tempo a strike sets: the one place where the player's two timing rules differ.
//
// The player calls it in this order: startScore when a score starts (its first event is due at
// once); isDue before it runs the pending event by the clock; scheduleNext once that event has
// run and the next has been read; startBeat when a strike has released a beat and the beat's
// first event has been read, before its scheduleNext. wakeTime tells the main loop when to
// come back.
class PlaybackTiming {
  public:
    virtual ~PlaybackTiming() = default;

    virtual void startScore() = 0;
    // True when the pending event is due in this pass.
    virtual bool isDue() const = 0;
    // The event just read comes `delta` score ticks after the one that ran, at `tempo`
    // milliseconds a tick. In no-baton mode the tempo counts to the fraction whatever the rule.
    virtual void scheduleNext(int delta, float tempo, bool noBatonMode) = 0;
    // A strike released a beat in this pass: the beat's events count from it.
    virtual void startBeat() = 0;
    // Milliseconds a tick that a strike sets: the interval since the last beat over its ticks
    // (never 0).
    virtual float beatTempo(long long interval, long long ticks) const = 0;
    // True when a pass that ran an event goes on with the next one if that is due too.
    virtual bool runsEveryDueEvent() const = 0;
    // The program time at which the pending event is due (milliseconds, to the fraction).
    virtual double wakeTime() const = 0;
};
