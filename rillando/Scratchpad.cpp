/*
 * Finds room for event records by probing slot after slot from a random start, wrapping at the end
 * and enlarging the pool after one full fruitless round.
 */
#include "rillando/Scratchpad.h"

#include <cstdlib>
#include <iostream>

Scratchpad::Scratchpad(int size) : slots(size, ScheduledNote::makeFree()) {}

ScheduledNote* Scratchpad::insert(const ScheduledNote& note) {
    // A random start keeps the probing short while the pool is sparsely used.
    int index = std::rand() % getSize();
    for (int probes = 0; slots[index].getState() != ScheduledNote::Free;) {
        index = (index + 1) % getSize();
        if (++probes == getSize()) {
            grow();
        }
    }
    slots[index] = note;
    return &slots[index];
}

void Scratchpad::grow() {
    // The added 1 guarantees growth: size 1 gives 0 + 1, size 10 gives 8 + 1.
    const int addOn = static_cast<int>(getSize() * kGrowthFactor) + 1;
    std::cout << "+++ scratchpad is growing. current size: " << getSize() << " Add on is: " << addOn
              << std::endl;
    slots.resize(slots.size() + addOn, ScheduledNote::makeFree());
}
