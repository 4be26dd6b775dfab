/*
 * Turns the performer's word for what leads the loudness into a Dynamics value, and writes that
 * value into a score as its first event.
 */
#include "conductor/score/DynamicsChoice.h"

#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreWriter.h"

std::optional<int> DynamicsChoice::named(const std::string& word) {
    if (word == "strike") {
        return FromStrike;
    }
    if (word == "height") {
        return FromHeight;
    }
    if (word == "dial") {
        return FromDial;
    }
    return std::nullopt;
}

std::string DynamicsChoice::refusal(const std::string& word) {
    return "--dynamics takes strike, height or dial, not " + word;
}

void DynamicsChoice::startScoreWith(int dynamics, std::vector<std::uint8_t>& score) {
    std::vector<std::uint8_t> start;
    ScoreWriter(start).add(0, DynamicsSet, {dynamics});
    // A DynamicsSet already in the score now comes later and so replaces this one.
    score.insert(score.begin(), start.begin(), start.end());
}
