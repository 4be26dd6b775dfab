#pragma once

#include <string>

namespace platform {

// Real-time scheduling, asked for by a performer (--realtime) for the threads a performer waits
// on: the main loop and the MIDI stream readers. They sleep until input or a deadline and work
// briefly, so a real-time class costs the machine little, and a machine whose every core is
// busy can no longer keep them from the processor for milliseconds after they wake.
//
// The lowest priority of SCHED_FIFO is taken, below every audio thread of a synthesizer or a
// JACK server, which must come first.

// Asks once for the process: whether its threads may take SCHED_FIFO (root, or an rtprio limit
// as audio groups grant; a soft limit below the hard one is raised to it), and its memory
// locked (where the memlock limit allows the whole process). Returns the one line that says
// what was granted.
std::string requestRealTime();

// The calling thread takes SCHED_FIFO when requestRealTime granted it; nothing otherwise.
void enterRealTime();

// While it lives, the calling thread schedules as an ordinary thread: the threads that a
// system MIDI service starts from it then do not inherit the real-time class.
class OrdinaryPriority {
  public:
    OrdinaryPriority();
    ~OrdinaryPriority();
    OrdinaryPriority(const OrdinaryPriority&) = delete;
    OrdinaryPriority& operator=(const OrdinaryPriority&) = delete;

  private:
    bool wasRealTime = false;
};

}  // namespace platform
