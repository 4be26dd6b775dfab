/*
 * Passes each call on to the group's leads one after another, so a call returns only when the last
 * lead has handled it and a slow lead delays those behind it. With no leads, a call does nothing.
 */
#include "conductor/lead/LeadGroup.h"

void LeadGroup::started(const Position& at) {
    tellEach([&](Lead& lead) { lead.started(at); });
}

void LeadGroup::beat(const Beat& beat) {
    tellEach([&](Lead& lead) { lead.beat(beat); });
}

void LeadGroup::stopped() {
    tellEach([](Lead& lead) { lead.stopped(); });
}

// The leads share one outline, so none may keep a reference to it.
void LeadGroup::pieceStarted(const std::string& name, const ScoreOutline& outline) {
    tellEach([&](Lead& lead) { lead.pieceStarted(name, outline); });
}

void LeadGroup::strike(const Strike& strike) {
    tellEach([&](Lead& lead) { lead.strike(strike); });
}

void LeadGroup::sticks(const Sticks& sticks) {
    tellEach([&](Lead& lead) { lead.sticks(sticks); });
}

void LeadGroup::playerState(PlayerState state) {
    tellEach([&](Lead& lead) { lead.playerState(state); });
}

void LeadGroup::loudness(const Loudness& loudness) {
    tellEach([&](Lead& lead) { lead.loudness(loudness); });
}

void LeadGroup::rig(const Rig& rig) {
    tellEach([&](Lead& lead) { lead.rig(rig); });
}
