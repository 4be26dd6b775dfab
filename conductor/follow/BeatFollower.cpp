#include "conductor/follow/BeatFollower.h"

#include <algorithm>
#include <cmath>

namespace {

// The rest of a beat plays at most this much faster than its line when a strike hurries it.
constexpr double kFastest = 4.0;
// Before a take has shown how its beats vary, they are taken to vary by this share, as much as
// a few beats' worth of measurements: a performer's first beats wait this long for their strike.
constexpr double kStartSpread = 0.1;
constexpr int kStartSpreadWeight = 4;
// How fast the scale of the rehearsal's beats follows the take: the share of each new beat.
constexpr double kScaleFollows = 0.2;
constexpr double kRobustSpread = 1.4826;
// A margin longer than this would take the strike of the beat after a missed one for its late
// strike.
constexpr double kLongestMargin = 0.4;

}  // namespace

void BeatFollower::startScore(const std::string& piece) {
    predictor.stop();
    shape = rehearsal.lengths(piece);
    rehearsalScale.reset();
    positions.clear();
    struckNumber = 0;
    struckPosition = 0;
    strikesSinceStart = 0;
    lastUnclaimed = false;
    strikesAfterSounding = {};
    tempoErrors.clear();
    rehearsalErrors.clear();
}

bool BeatFollower::beatWaits(bool holdPoint, bool firstBeat) const {
    return strikesSinceStart < 2 || holdPoint || firstBeat || rehearsalMisleads() ||
           !rehearsed(static_cast<int>(positions.size()));
}

// Each beat that sounded without its strike and then had its late strike is a long beat the
// rehearsal did not foresee; once they outnumber the missed strikes, the take shapes the piece
// otherwise (another performer's rehearsal, a new interpretation), and each such beat risks
// taking a late strike for the next beat's, which moves the music a beat ahead for good.
bool BeatFollower::rehearsalMisleads() const {
    return strikesAfterSounding.late > strikesAfterSounding.next + 1;
}

double BeatFollower::shapeOf(int number) const {
    const auto index = static_cast<std::size_t>(number - 1);
    return shape != nullptr && rehearsalScale && number >= 1 && index < shape->size()
               ? (*shape)[index]
               : 0.0;
}

void BeatFollower::scheduleBeat(long long position) {
    if (predictor.isStarted()) {
        anchor(missingAfter(position, static_cast<int>(positions.size()) + 1));
    }
}

double BeatFollower::spreadOf(const std::vector<double>& measured) {
    std::vector<double> errors(kStartSpreadWeight, kStartSpread / kRobustSpread);
    errors.insert(errors.end(), measured.begin(), measured.end());
    const auto middle = errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2);
    std::nth_element(errors.begin(), middle, errors.end());
    return kRobustSpread * *middle;
}

double BeatFollower::lengthSpread() const {
    return spreadOf(rehearsalErrors.empty() ? tempoErrors : rehearsalErrors);
}

double BeatFollower::predictedLength(int number, double ticks) const {
    if (rehearsed(number)) {
        return std::exp(*rehearsalScale) * (*shape)[static_cast<std::size_t>(number - 1)];
    }
    return ticks * predictor.msPerTick();
}

// From the last strike itself: the beat sounded there, whatever the predictor's phase says.
double BeatFollower::predictedTime(long long position, int number) const {
    double time = struckTime;
    for (int beat = struckNumber; beat < number; ++beat) {
        const long long from = positions[static_cast<std::size_t>(beat - 1)];
        const long long to = beat < static_cast<int>(positions.size())
                                 ? positions[static_cast<std::size_t>(beat)]
                                 : position;
        time += predictedLength(beat, static_cast<double>(to - from));
    }
    return time;
}

// The predicted time and a margin: the wait, or this take's spread of beat lengths with the
// predictor's own doubt, whichever is longer.
double BeatFollower::missingAfter(long long position, int number) const {
    const double ticks = static_cast<double>(position - positions.back());
    const double length = predictedLength(number - 1, ticks);
    const double doubt = predictor.nextBeatSpread(ticks) / length;
    const double spread = std::hypot(lengthSpread(), doubt);
    return predictedTime(position, number) + std::clamp(kMissingAfterSpreads * spread, waitShare,
                                                        std::max(waitShare, kLongestMargin)) *
                                                 length;
}

BeatFollower::Strike BeatFollower::strike(const Place& place) {
    if (!lastUnclaimed || !predictor.isStarted()) {
        return Strike::SoundsBeat;
    }
    const double now = passTime;
    const int missed = static_cast<int>(positions.size());
    const long long lastTicks =
        missed >= 2 ? positions.back() - positions[static_cast<std::size_t>(missed - 2)] : 0;
    const long long next = place.atBeat ? place.pending : positions.back() + lastTicks;
    const double nextPredicted =
        place.atBeat ? predictedTime(next, missed + 1)
                     : unclaimedPredicted + predictedLength(missed, static_cast<double>(lastTicks));
    // Nearer the time the missed beat sounded than the next beat's: its late strike.
    if (now >= (unclaimedSounded + nextPredicted) / 2) {
        ++strikesAfterSounding.next;
        return Strike::SoundsBeat;
    }
    // The late strike of the beat that sounded without it: the rest of that beat is drawn to
    // the beat after it.
    ++strikesAfterSounding.late;
    learnStrike(positions.back(), missed, now);
    lastUnclaimed = false;
    retime(place, predictedTime(std::max(next, place.pending), missed + 1),
           std::max(next, place.pending));
    return Strike::Retimed;
}

void BeatFollower::learnStrike(long long position, int number, double at) {
    const double ticks = static_cast<double>(position - struckPosition);
    const double length = at - struckTime;
    if (number == struckNumber + 1 && ticks > 0 && length > 0) {
        tempoErrors.push_back(std::fabs(std::log(length / (ticks * predictor.msPerTick()))));
        if (shapeOf(struckNumber) > 0) {
            rehearsalErrors.push_back(
                std::fabs(std::log(length / (std::exp(*rehearsalScale) * shapeOf(struckNumber)))));
        }
        const auto index = static_cast<std::size_t>(struckNumber - 1);
        if (shape != nullptr && index < shape->size() && (*shape)[index] > 0) {
            const double scale = std::log(length / (*shape)[index]);
            rehearsalScale = rehearsalScale
                                 ? *rehearsalScale + kScaleFollows * (scale - *rehearsalScale)
                                 : scale;
        }
    }
    predictor.strike(at, ticks);
    ++strikesSinceStart;
    struckNumber = number;
    struckPosition = position;
    struckTime = at;
}

double BeatFollower::passBeat(long long position, double at, bool struck, bool holdPoint,
                              bool firstBeat, double writtenTempo) {
    const int number = static_cast<int>(positions.size()) + 1;
    const double predicted =
        predictor.isStarted() && !positions.empty() ? predictedTime(position, number) : at;
    const long long lastTicks = positions.empty() ? 0 : position - positions.back();
    positions.push_back(position);
    lastUnclaimed = !struck;
    if (!struck) {
        unclaimedPredicted = predicted;
        unclaimedSounded = at;
    } else if (!predictor.isStarted() || firstBeat) {
        predictor.start(at, writtenTempo);
        strikesSinceStart = 1;
        struckNumber = number;
        struckPosition = position;
        struckTime = at;
    } else if (holdPoint) {
        predictor.hold(at);
        struckNumber = number;
        struckPosition = position;
        struckTime = at;
    } else {
        learnStrike(position, number, at);
    }
    rate = predictor.msPerTick();
    if (lastTicks > 0) {
        const double ticks = static_cast<double>(lastTicks);
        const double length = predictedLength(number, ticks);
        // A beat that sounded late, without its strike, draws its notes back to where the
        // beat after it is predicted.
        const double target = struck ? at + length : predicted + length;
        rate = std::max((target - at) / ticks, length / ticks / kFastest);
    }
    lineTime = at;
    linePosition = static_cast<double>(position);
    anchor(at);
    return rate;
}

void BeatFollower::retime(const Place& place, double target, long long beatAt) {
    const double now = passTime;
    double position = linePosition + (now - lineTime) / rate;
    position = std::clamp(position, static_cast<double>(place.lastRun),
                          static_cast<double>(place.pending));
    if (static_cast<double>(beatAt) > position) {
        rate = std::max((target - now) / (static_cast<double>(beatAt) - position), rate / kFastest);
    }
    lineTime = now;
    linePosition = position;
    anchor(now + (static_cast<double>(place.pending) - position) * rate);
}
