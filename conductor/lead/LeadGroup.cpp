/*
 * Passes each start, beat and stop to the leads in list order, one after another within the call.
 */
#include "conductor/lead/LeadGroup.h"

void LeadGroup::started(const Position& at) {
    for (Lead* lead : leads) {
        lead->started(at);
    }
}

void LeadGroup::beat(const Beat& beat) {
    for (Lead* lead : leads) {
        lead->beat(beat);
    }
}

void LeadGroup::stopped() {
    for (Lead* lead : leads) {
        lead->stopped();
    }
}
