#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conductor/follow/BeatPredictor.h"
#include "conductor/follow/RehearsalMemory.h"

// Follow mode's timing of the beats. The strike leads: a strike that comes sounds its beat at
// once, whenever it comes. Between strikes the notes inside a beat fall on a line drawn to the
// predicted beat, at the length the predictor (the tempo) or the rehearsal memory (how this
// performer shaped this beat before, scaled to the tempo of the take now) foresees. A beat
// sounds without its strike only once the strike is missing rather than late: when it has not
// come by the predicted time plus a margin that grows with how much this performer's beats have
// varied from their predictions in this take (never at a hold point, before the tempo is known,
// after a tempo setting, or once the rehearsal has foreseen more of this take's long beats
// wrongly than it has caught missed strikes). The strike that follows a beat sounded without one
// sounds the beat after it, unless it comes nearer the time the missed beat sounded than the next
// beat's predicted time: then it is that beat's late strike, and only retimes the rest of the beat.
// No strike is swallowed.
//
// It anchors the player's timing (through `anchor`: "the pending event is due then").
class BeatFollower {
  public:
    // Where playback stands when a strike comes: the pending event's score position, the
    // position of the event that ran last, and whether the pending event is a Beat.
    struct Place {
        long long pending = 0;
        long long lastRun = 0;
        bool atBeat = false;
    };
    // SoundsBeat: what is left before the next Beat sounds at once, then that Beat.
    enum class Strike { SoundsBeat, Retimed };

    // The least share of a beat the music waits past a predicted beat for a late strike.
    static constexpr double kDefaultWait = 0.25;
    static constexpr double kLongestWait = 0.5;
    // The margin past the predicted beat, in spreads of this performer's beat lengths around
    // their predictions: robust spreads (1.4826 times the median of the absolute log errors).
    static constexpr double kMissingAfterSpreads = 2.5;

    using Anchor = std::function<void(double)>;

    BeatFollower(Anchor anchor, const double& passTime, double waitShare)
        : anchor(std::move(anchor)), passTime(passTime), waitShare(waitShare) {}

    // The takes the follower learns each piece's shape from.
    void useRehearsal(RehearsalMemory memory) { rehearsal = std::move(memory); }
    // A score starts; `piece` names it as the recordings do.
    void startScore(const std::string& piece);
    // Whether the pending Beat waits for its strike however long: before the tempo is known
    // (the first two strikes of a score), after a tempo setting (firstBeat), at a hold point.
    bool beatWaits(bool holdPoint, bool firstBeat) const;
    // The Beat at `position` is pending: it is due, without its strike, once the strike is
    // missing.
    void scheduleBeat(long long position);
    // A strike in this pass, where playback stands.
    Strike strike(const Place& place);
    // The Beat at `position` sounds `at` this time, struck or not; `writtenTempo` starts the
    // predictor at the first strike of a score or after a tempo setting. Returns the
    // milliseconds a tick of the events after it.
    double passBeat(long long position, double at, bool struck, bool holdPoint, bool firstBeat,
                    double writtenTempo);
    // The milliseconds a tick of the line the music follows now.
    double msPerTick() const { return rate; }
    // The robust spread of this take's beat lengths around their predictions (the
    // rehearsal's, once it foresees them), as a share.
    double lengthSpread() const;

  private:
    void learnStrike(long long position, int number, double at);
    // Whether the rehearsal foresees the length of beat `number`, and the take has shown its
    // scale; the rehearsal's length of it then, else 0.
    bool rehearsed(int number) const { return shapeOf(number) > 0; }
    double shapeOf(int number) const;
    bool rehearsalMisleads() const;
    // The robust spread of these errors, a few beats of kStartSpread counted in.
    static double spreadOf(const std::vector<double>& measured);
    // The predicted length of beat `number` (counted from 1), `ticks` long.
    double predictedLength(int number, double ticks) const;
    // When the beat at `position`, numbered `number`, is predicted to fall.
    double predictedTime(long long position, int number) const;
    double missingAfter(long long position, int number) const;
    // A new line from where the music is now to `target`, the time of the beat at `beatAt`.
    void retime(const Place& place, double target, long long beatAt);

    Anchor anchor;
    const double& passTime;
    double waitShare;
    BeatPredictor predictor;
    RehearsalMemory rehearsal;
    // The piece's learnt beat lengths, by beat number from 1; empty without a rehearsal.
    const std::vector<double>* shape = nullptr;
    // How the take now scales the rehearsal's beats: the log of the ratio, smoothed.
    std::optional<double> rehearsalScale;
    // The line: position `linePosition` falls at `lineTime`, `rate` milliseconds a tick on.
    double lineTime = 0.0;
    double linePosition = 0.0;
    double rate = 1.0;
    // The beats passed, their positions by number (index 0 is beat 1).
    std::vector<long long> positions;
    // The last struck beat: its number, at which the predictor's phase stands, its position
    // and its strike's time.
    int struckNumber = 0;
    long long struckPosition = 0;
    double struckTime = 0.0;
    int strikesSinceStart = 0;
    // The beat passed last sounded without its strike at unclaimedSounded, predicted at
    // unclaimedPredicted.
    bool lastUnclaimed = false;
    double unclaimedPredicted = 0.0;
    double unclaimedSounded = 0.0;
    // The strikes that came after a beat sounded without one, in this score: that beat's late
    // strike, or the next beat's.
    struct {
        int late = 0;
        int next = 0;
    } strikesAfterSounding;
    // The absolute log errors of the lengths the tempo and the rehearsal predicted, beat by
    // beat.
    std::vector<double> tempoErrors;
    std::vector<double> rehearsalErrors;
};
