#pragma once

#include <vector>

#include "tests/score/ScoreFixture.h"

// A player on exact timing (plain or in follow mode, as the test sets it up), driven as the
// main loop drives it: a pass when a strike comes and whenever the player's wake time has come,
// and nothing in between. It keeps every message sent with the time of its pass.
class ExactPassFixture : public ScoreFixture {
  protected:
    struct Sent {
        double time;
        Bytes message;
    };

    void pass(double time);
    // Passes at each wake time up to `time`, then one at `time` itself.
    void sleepUntil(double time);
    // A strike timed at `time` by the baton, seen in the pass at `seenAt`.
    void strikeAt(int time, double seenAt);
    // The times at which `key` was sounded.
    std::vector<double> noteOnTimes(int key) const;
    // The keys sounded, in order.
    std::vector<int> soundedKeys() const;

    double passTime = 0.0;
    std::vector<Sent> sent;
};
