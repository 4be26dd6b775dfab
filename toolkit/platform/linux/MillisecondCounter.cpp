/*
 * Reads the steady clock as whole milliseconds or microseconds, which never run backwards and so
 * suit measuring spans rather than telling the date, and puts the calling thread to sleep.
 */
#include "toolkit/platform/MillisecondCounter.h"

#include <chrono>
#include <thread>

namespace platform {

std::int64_t millisecondCounter() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t microsecondCounter() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
