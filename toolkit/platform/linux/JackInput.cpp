#include "toolkit/platform/linux/JackInput.h"

#include <jack/midiport.h>

#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"

namespace platform {

std::unique_ptr<JackInput> JackInput::open(const std::string& clientName, const std::string& peer) {
    std::unique_ptr<JackInput> input(new JackInput());
    input->port = JackPort::open(clientName, peer, false, &JackInput::process, input.get());
    return input->port != nullptr ? std::move(input) : nullptr;
}

bool JackInput::start(MidiInCallback newCallback, void* newInstance) {
    std::lock_guard<std::mutex> lock(mutex);
    if (callback == nullptr) {
        callback = newCallback;
        instance = newInstance;
        startTime = millisecondCounter();
    }
    return true;
}

void JackInput::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    callback = nullptr;
}

void JackInput::process(void* buffer, void* self) {
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0) {
            static_cast<JackInput*>(self)->deliver(event.buffer, event.size);
        }
    }
}

// JACK carries whole messages, so each event is one short message; exclusive dumps (and
// anything longer than a short message) are skipped.
void JackInput::deliver(const unsigned char* bytes, std::size_t count) {
    if (count == 0 || count > 3 || bytes[0] < 0x80 || bytes[0] == 0xF0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (callback != nullptr) {
        const auto data = [&](std::size_t i) { return i < count ? bytes[i] : 0; };
        const auto time = static_cast<std::uint32_t>(millisecondCounter() - startTime);
        callback(instance, packMessage(bytes[0], data(1), data(2)), time);
        LoopWakeup::shared().raise();
    }
}

}  // namespace platform
