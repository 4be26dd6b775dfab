/*
 * Hands each short message from the service's thread to the callback given to start, stamped with
 * the milliseconds since that start, then wakes the main loop.
 */
#include "toolkit/platform/linux/SystemInput.h"

#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"

namespace platform {

bool SystemInput::start(MidiInCallback newCallback, void* newInstance) {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start without a stop between keeps the first callback and time origin, and still
    // returns true.
    if (callback == nullptr) {
        callback = newCallback;
        instance = newInstance;
        startTime = millisecondCounter();
    }
    return true;
}

void SystemInput::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
}

void SystemInput::deliver(const unsigned char* bytes, std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    if (callback != nullptr) {
        const auto data = [&](std::size_t i) { return i < count ? bytes[i] : 0; };
        const auto time = static_cast<std::uint32_t>(millisecondCounter() - startTime);
        // The lock is held here, so the callback must not call start or stop.
        callback(instance, packMessage(bytes[0], data(1), data(2)), time);
        LoopWakeup::shared().raise();
    }
}

}  // namespace platform
