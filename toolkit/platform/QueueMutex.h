#pragma once

#include <memory>

namespace platform {

// The one lock that guards every MIDI input queue of the process, shared by all receivers. A
// waiter sleeps until the lock is free rather than spin for it, and on Linux the holder takes
// the priority of the most urgent waiter until it lets go: a real-time main loop or stream
// reader never waits long on an ordinary thread (a system MIDI service's) that holds the lock.
class QueueMutex {
  public:
    static QueueMutex& shared();

    // Waits at most the given milliseconds; false when the lock was not acquired.
    bool wait(int limitMs);
    void release();

  private:
    QueueMutex();
    ~QueueMutex();

    // The half's own lock, defined in its QueueMutex.cpp.
    struct Native;
    std::unique_ptr<Native> native;
};

}  // namespace platform
