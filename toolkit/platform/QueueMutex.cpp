#include "toolkit/platform/QueueMutex.h"

#include <chrono>
#include <thread>

namespace platform {

QueueMutex& QueueMutex::shared() {
    static QueueMutex instance;
    return instance;
}

// The lock is held for one ring operation at a time, so it is almost always free; a plain
// try_lock loop waits no longer than a timed lock would, and ThreadSanitizer understands it.
// Between tries the waiter sleeps rather than yields: a yield by a real-time thread leaves the
// processor to none but its own class, so an ordinary holder (RtMidi's thread) on the same
// processor could not finish its operation.
bool QueueMutex::wait(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
    return true;
}

void QueueMutex::release() {
    mutex.unlock();
}

}  // namespace platform
