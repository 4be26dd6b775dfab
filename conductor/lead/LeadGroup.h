#pragma once

#include <vector>

#include "conductor/lead/Lead.h"

// The leads the command line asked for, told as one, in the order they were added.
class LeadGroup : public Lead {
  public:
    void add(Lead& lead) { leads.push_back(&lead); }
    bool empty() const { return leads.empty(); }

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;

  private:
    std::vector<Lead*> leads;
};
