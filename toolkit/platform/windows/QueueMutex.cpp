#include "toolkit/platform/QueueMutex.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

struct QueueMutex::Native {
    std::mutex mutex;
};

QueueMutex& QueueMutex::shared() {
    static QueueMutex instance;
    return instance;
}

QueueMutex::QueueMutex() : native(std::make_unique<Native>()) {}

QueueMutex::~QueueMutex() = default;

// The lock is held for one ring operation at a time, so it is almost always free; a plain
// try_lock loop waits no longer than a timed lock would. No thread here has a real-time class,
// so a yield does leave the processor to the holder.
bool QueueMutex::wait(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!native->mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

void QueueMutex::release() {
    native->mutex.unlock();
}

}  // namespace platform
