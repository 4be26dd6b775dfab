#pragma once

#include "conductor/lead/Lead.h"

// The bar and the beat in it, from the measures and beats the player passes. A score tells its
// metre only by the Measure events between its beats, so the beats per bar are learnt from each
// whole bar played, four until one has been.
class BarCounter {
  public:
    static constexpr int kDefaultBeatsPerBar = 4;

    void start(const Lead::Position& at);
    void beat(const Lead::Position& at);

    // From 1; a score's beats before its first Measure event count in bar 1.
    int bar() const { return measure < 1 ? 1 : measure; }
    // From 0: the beat passed last, -1 before the first beat of a start.
    int beatInBar() const { return beatIndex; }
    // Never fewer than the beats the bar has shown so far.
    int beatsPerBar() const { return beatIndex < learnt ? learnt : beatIndex + 1; }

  private:
    int measure = 0;
    int beatIndex = -1;
    int learnt = kDefaultBeatsPerBar;
    // The bar being counted began with its first beat, so its count tells the metre.
    bool wholeBar = false;
};
