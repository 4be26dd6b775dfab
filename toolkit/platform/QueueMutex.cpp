#include "toolkit/platform/QueueMutex.h"

#include <chrono>

namespace platform {

QueueMutex& QueueMutex::shared() {
    static QueueMutex instance;
    return instance;
}

bool QueueMutex::wait() { return mutex.try_lock_for(std::chrono::milliseconds(5000)); }

void QueueMutex::release() { mutex.unlock(); }

}  // namespace platform
