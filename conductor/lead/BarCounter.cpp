#include "conductor/lead/BarCounter.h"

void BarCounter::start(const Lead::Position& at) {
    measure = at.measure;
    beatIndex = -1;
    learnt = kDefaultBeatsPerBar;
    // A start at a measure comes right after its Measure event; any other starts mid-bar.
    wholeBar = at.measure >= 1;
}

void BarCounter::beat(const Lead::Position& at) {
    if (at.measure == measure) {
        ++beatIndex;
        return;
    }
    if (wholeBar && measure >= 1) {
        learnt = beatIndex + 1;
    }
    measure = at.measure;
    beatIndex = 0;
    wholeBar = true;
}
