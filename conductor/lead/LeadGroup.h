/*
 * Lets the player talk to several leads through a single Lead. The group holds plain pointers and
 * owns none of them, so each lead must outlive the last call made through it.
 */
#pragma once

#include <string>
#include <vector>

#include "conductor/lead/Lead.h"

// The leads the command line asked for, told as one, in the order they were added.
class LeadGroup : public Lead {
  public:
    // Duplicates are not filtered: a lead added twice is told twice.
    void add(Lead& lead) { leads.push_back(&lead); }
    bool empty() const { return leads.empty(); }

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;
    void pieceStarted(const std::string& name, const ScoreOutline& outline) override;
    void strike(const Strike& strike) override;
    void sticks(const Sticks& sticks) override;
    void playerState(PlayerState state) override;
    void loudness(const Loudness& loudness) override;
    void rig(const Rig& rig) override;

  private:
    template <typename Call>
    void tellEach(Call call) {
        // No call may add a lead, as growing the vector would invalidate this loop.
        for (Lead* lead : leads) {
            call(*lead);
        }
    }

    std::vector<Lead*> leads;
};
