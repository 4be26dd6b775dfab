#include "toolkit/platform/linux/AlsaInput.h"

#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"

namespace platform {

AlsaInput::AlsaInput(std::unique_ptr<RtMidiIn> port) : port(std::move(port)) {
    // Exclusive dumps are skipped; clock and active sensing go through like any other message.
    this->port->ignoreTypes(true, false, false);
    this->port->setCallback(&AlsaInput::received, this);
}

AlsaInput::~AlsaInput() {
    stop();
}

bool AlsaInput::start(MidiInCallback newCallback, void* newInstance) {
    std::lock_guard<std::mutex> lock(mutex);
    if (callback == nullptr) {
        callback = newCallback;
        instance = newInstance;
        startTime = millisecondCounter();
    }
    return true;
}

void AlsaInput::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
}

void AlsaInput::received(double, std::vector<unsigned char>* bytes, void* self) {
    static_cast<AlsaInput*>(self)->deliver(*bytes);
}

void AlsaInput::deliver(const std::vector<unsigned char>& bytes) {
    if (bytes.empty() || bytes.size() > 3) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (callback != nullptr) {
        const auto data = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : 0; };
        const auto time = static_cast<std::uint32_t>(millisecondCounter() - startTime);
        callback(instance, packMessage(bytes[0], data(1), data(2)), time);
        LoopWakeup::shared().raise();
    }
}

}  // namespace platform
