#pragma once

#include <mutex>

namespace platform {

// The one lock that guards every MIDI input queue of the process, shared by all receivers.
class QueueMutex {
  public:
    static QueueMutex& shared();

    // Waits at most the given milliseconds; false when the lock was not acquired.
    bool wait(int limitMs);
    void release();

  private:
    QueueMutex() = default;
    std::mutex mutex;
};

}  // namespace platform
