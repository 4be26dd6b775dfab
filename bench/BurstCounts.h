#pragma once

#include <string>

// What became of the messages of one burst: sent into the FIFO, seen by the program's input
// thread (its input trace), handled by the program. Every message between the input thread and
// the handling is in the input queue, so those missing there are the queue's drops.
struct BurstCounts {
    int sent = 0;
    int atInput = 0;
    int handled = 0;

    std::string note() const {
        return "sent " + std::to_string(sent) + ", at input " + std::to_string(atInput) +
               ", handled " + std::to_string(handled) + ", lost " + std::to_string(sent - handled) +
               ", queue drops " + std::to_string(atInput - handled);
    }
};
