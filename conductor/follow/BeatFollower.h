#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "conductor/follow/BeatPredictor.h"

// Follow mode's timing of the beats: the music keeps going at the predicted tempo where a strike
// has not come yet, for up to a fraction of a beat, and every strike corrects the tempo and the
// phase of the rest of the beat instead of skipping or stopping it.
//
// It keeps a line from score position to time through the part of the beat being played, and
// anchors the player's timing on it (through `anchor`: "the pending event is due then"): events
// between beats fall on it, and each strike draws a new line from where the music is now to where
// the predictor puts the next beat. Every beat is claimed by one strike: early (before it sounds),
// or late (after the prediction let it pass, within the wait). A beat that passed unclaimed stops
// the music once the wait is over, until its strike comes. A beat not claimed yet hesitates past
// its predicted time by the prediction's own spread, at most the wait: the strike is as likely to
// come late as early, and more so where the prediction is unsure, at the start or after a change of
// tempo.
class BeatFollower {
  public:
    // Where playback stands when a strike comes: the pending event's score position, the
    // position of the event that ran last, and whether the pending event is a Beat.
    struct Place {
        long long pending = 0;
        long long lastRun = 0;
        bool atBeat = false;
    };
    enum class Strike { Ignored, ReleasesBeat, Retimed };

    // The share of a beat that the music runs on past a predicted beat waiting for its strike;
    // a strike within the wait is the late strike of that beat.
    static constexpr double kDefaultWait = 0.25;
    static constexpr double kLongestWait = 0.5;

    using Anchor = std::function<void(double)>;

    BeatFollower(Anchor anchor, const double& passTime, double waitShare)
        : anchor(std::move(anchor)), passTime(passTime), waitShare(waitShare) {}

    void startScore();
    // Whether the pending Beat waits for a strike: before the first strike, after a tempo
    // setting (firstBeat), and at a hold point, unless a strike has claimed it already.
    bool beatWaits(bool holdPoint, bool firstBeat) const;
    // Whether the event due at `due` waits for the strike of a beat that passed unclaimed.
    bool blocked(double due) const;
    // The Beat at `position` is pending: unless a strike has claimed it, it is due where the
    // predictor puts it, and hesitates.
    void scheduleBeat(long long position);
    // A strike in this pass, where playback stands. `writtenTempo` starts the predictor at the
    // first strike of a score or after a tempo setting.
    Strike strike(const Place& place, bool holdPoint, bool firstBeat, double writtenTempo);
    // The Beat at `position` passes `at` this time; the milliseconds a tick of the events after
    // it. True in `struck` when a strike claimed it.
    double passBeat(long long position, double at, bool& struck);
    // The milliseconds a tick of the line the music follows now.
    double msPerTick() const { return rate; }

  private:
    // A strike that came after its beat's wait.
    struct HeldStrike {
        double time;
        long long position;
    };
    // `held`: the strike before, if it came after its wait too.
    void strikeAfterWait(double now, const std::optional<HeldStrike>& held);
    // A new line from where the music is now to `target`, the time of the beat at `beatAt`.
    void retime(const Place& place, double target, long long beatAt);
    long long nextBeatPosition(const Place& place) const;

    Anchor anchor;
    const double& passTime;
    double waitShare;
    BeatPredictor predictor;
    // The line: position `linePosition` falls at `lineTime`, `rate` milliseconds a tick on.
    double lineTime = 0.0;
    double linePosition = 0.0;
    double rate = 1.0;
    long long beatPosition = 0;
    // The beat at which the predictor's phase stands.
    long long predictorPosition = 0;
    long long beatLength = 0;
    bool beatClaimed = true;
    bool nextClaimed = false;
    // The last strike, when it came after its beat's wait.
    std::optional<HeldStrike> heldStrike;
    // Where the predictor put the pending Beat, before it hesitated; the wait counts from there.
    std::optional<double> predictedBeat;
    double waitEnd = 0.0;
};
