#include "conductor/follow/BeatFollower.h"

#include <algorithm>
#include <utility>

namespace {

// The rest of a beat plays at most this much faster than its line when a strike hurries it.
constexpr double kFastest = 4.0;

}  // namespace

void BeatFollower::startScore() {
    predictor.stop();
    beatClaimed = true;
    nextClaimed = false;
    beatLength = 0;
}

bool BeatFollower::beatWaits(bool holdPoint, bool firstBeat) const {
    return !nextClaimed && (!predictor.isStarted() || holdPoint || firstBeat);
}

bool BeatFollower::blocked(double due) const {
    return !beatClaimed && due > waitEnd;
}

// Where the predictor puts the beat, whatever the line drifted to since the last.
void BeatFollower::scheduleBeat(long long position) {
    predictedBeat.reset();
    if (nextClaimed || !predictor.isStarted()) {
        return;
    }
    const double ticks = static_cast<double>(position - predictorPosition);
    const double wait = waitShare * ticks * predictor.msPerTick();
    predictedBeat = predictor.nextBeat(ticks);
    anchor(*predictedBeat + std::min(predictor.nextBeatSpread(ticks), wait));
}

BeatFollower::Strike BeatFollower::strike(const Place& place, bool holdPoint, bool firstBeat,
                                          double writtenTempo) {
    const double now = passTime;
    // Only a strike after its wait leaves one behind: every other strike claims a beat anew.
    const std::optional<HeldStrike> held = std::exchange(heldStrike, std::nullopt);
    if (place.atBeat && beatWaits(holdPoint, firstBeat)) {
        if (!predictor.isStarted() || firstBeat) {
            predictor.start(now, writtenTempo);
        } else {
            predictor.hold(now);
        }
        predictorPosition = place.pending;
        nextClaimed = true;
        return Strike::ReleasesBeat;
    }
    if (!beatClaimed) {
        // The late strike of the beat the prediction let pass; after the wait it is the beat.
        if (now <= waitEnd) {
            predictor.strike(now, static_cast<double>(beatPosition - predictorPosition));
        } else {
            strikeAfterWait(now, held);
        }
        predictorPosition = beatPosition;
        const long long next = nextBeatPosition(place);
        retime(place, predictor.nextBeat(static_cast<double>(next - beatPosition)), next);
        beatClaimed = true;
        return Strike::Retimed;
    }
    if (nextClaimed || !predictor.isStarted()) {
        // One strike a beat: a second before its beat has sounded is a bounce.
        return Strike::Ignored;
    }
    const long long next = nextBeatPosition(place);
    if (firstBeat) {
        predictor.start(now, writtenTempo);
    } else if (holdPoint) {
        predictor.hold(now);
    } else {
        predictor.strike(now, static_cast<double>(next - predictorPosition));
    }
    predictorPosition = next;
    nextClaimed = true;
    if (place.atBeat && predictedBeat && now >= *predictedBeat) {
        // The beat was hesitating for this strike.
        return Strike::ReleasesBeat;
    }
    retime(place, predictor.beatTime(), next);
    return Strike::Retimed;
}

// A strike after the wait is the beat, which says nothing of the tempo: a pause. But when the
// beat before was struck after its wait too, the performer has taken a slower tempo than the
// music's, and the two strikes measure it afresh, as the first two of a score do.
void BeatFollower::strikeAfterWait(double now, const std::optional<HeldStrike>& held) {
    if (held && held->position == predictorPosition) {
        predictor.start(held->time, predictor.msPerTick());
        predictor.strike(now, static_cast<double>(beatPosition - held->position));
    } else {
        predictor.hold(now);
    }
    heldStrike = HeldStrike{now, beatPosition};
}

// The next Beat is pending, or it is taken to come as long after the last as that one came
// after the beat before it.
long long BeatFollower::nextBeatPosition(const Place& place) const {
    if (place.atBeat) {
        return place.pending;
    }
    return std::max(beatPosition + beatLength, place.pending);
}

void BeatFollower::retime(const Place& place, double target, long long beatAt) {
    const double now = passTime;
    // Where the music stands on the old line: no further than the wait let it go.
    const double playedUntil = beatClaimed ? now : std::min(now, waitEnd);
    double position = linePosition + (playedUntil - lineTime) / rate;
    position = std::clamp(position, static_cast<double>(place.lastRun),
                          static_cast<double>(place.pending));
    if (static_cast<double>(beatAt) > position) {
        rate = std::max((target - now) / (static_cast<double>(beatAt) - position), rate / kFastest);
    }
    lineTime = now;
    linePosition = position;
    anchor(now + (static_cast<double>(place.pending) - position) * rate);
}

double BeatFollower::passBeat(long long position, double at, bool& struck) {
    struck = nextClaimed;
    nextClaimed = false;
    if (position > beatPosition) {
        beatLength = position - beatPosition;
    }
    beatPosition = position;
    beatClaimed = struck;
    if (struck) {
        predictorPosition = position;
    }
    lineTime = at;
    linePosition = static_cast<double>(position);
    rate = predictor.msPerTick();
    waitEnd = predictedBeat.value_or(at) + waitShare * static_cast<double>(beatLength) * rate;
    predictedBeat.reset();
    anchor(at);
    return rate;
}
