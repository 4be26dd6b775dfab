#pragma once

#include <deque>

#include "rillando/ScheduledNote.h"

// The pool of event records. A record keeps its slot, and its address, for as long as it is in
// use: growing the pool only appends slots, so references held across an insertion (a handler's
// own record, the scheduler's list) stay valid.
class Scratchpad {
  public:
    explicit Scratchpad(int size);

    // Copies the record into a free slot, growing the pool when every slot is in use.
    ScheduledNote* insert(const ScheduledNote& note);

    int getSize() const { return static_cast<int>(slots.size()); }
    const ScheduledNote& slot(int index) const { return slots[index]; }

  private:
    static constexpr float kGrowthFactor = 0.8f;

    void grow();

    std::deque<ScheduledNote> slots;
};
