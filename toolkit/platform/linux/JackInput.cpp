#include "toolkit/platform/linux/JackInput.h"

#include <jack/midiport.h>

namespace platform {

std::unique_ptr<JackInput> JackInput::open(const std::string& clientName, const std::string& peer) {
    std::unique_ptr<JackInput> input(new JackInput());
    input->port = JackPort::open(clientName, peer, false, &JackInput::process, input.get());
    return input->port != nullptr ? std::move(input) : nullptr;
}

void JackInput::process(void* buffer, void* self) {
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        // JACK carries whole messages, so each event is one short message; exclusive dumps
        // (and anything longer than a short message) are skipped.
        if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0 && event.size <= 3 &&
            event.buffer[0] >= 0x80 && event.buffer[0] != 0xF0) {
            static_cast<JackInput*>(self)->deliver(event.buffer, event.size);
        }
    }
}

}  // namespace platform
