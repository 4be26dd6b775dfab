/*
 * Exchanges MIDI messages with other JACK clients through two ring buffers, one for each
 * direction. send() queues a message on the test's thread and transmit() puts it out in a process
 * cycle; receive() queues what arrives and nextMessage() waits for it. Each ring must have one
 * writing and one reading thread, which is what lets them work without a lock, so the test should
 * call from a single thread.
 */
#include "tests/support/JackMidiPeer.h"

#include <jack/midiport.h>

#include <thread>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

constexpr std::size_t kRingBytes = 1 << 16;

jack_port_t* registerPort(jack_client_t* client, const std::string& name, unsigned long flags) {
    return name.empty()
               ? nullptr
               : jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
}

// Each message in a ring buffer is its length byte, then its bytes.
void putMessage(jack_ringbuffer_t* ring, const unsigned char* bytes, std::size_t count) {
    // The length must fit one byte, so 255 at most, and the free space must exceed the count to
    // leave room for that byte: 3 bytes need 4. A message that is empty, too long or finds no room
    // is dropped silently.
    if (count > 0 && count < 256 && jack_ringbuffer_write_space(ring) > count) {
        const auto length = static_cast<char>(count);
        jack_ringbuffer_write(ring, &length, 1);
        jack_ringbuffer_write(ring, reinterpret_cast<const char*>(bytes), count);
    }
}

}  // namespace

JackMidiPeer::JackMidiPeer(const std::string& name, const std::string& inputPort,
                           const std::string& outputPort)
    : received(jack_ringbuffer_create(kRingBytes)), sending(jack_ringbuffer_create(kRingBytes)) {
    client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) {
        return;
    }
    input = registerPort(client, inputPort, JackPortIsInput);
    output = registerPort(client, outputPort, JackPortIsOutput);
    // A missing port is a failure only if it was named. The callback is set before activation, as
    // JACK requires.
    active = (input != nullptr || inputPort.empty()) && (output != nullptr || outputPort.empty()) &&
             jack_set_process_callback(client, &JackMidiPeer::process, this) == 0 &&
             jack_activate(client) == 0;
}

JackMidiPeer::~JackMidiPeer() {
    if (client != nullptr) {
        // Stops the cycles first, because they use the rings freed below.
        jack_deactivate(client);
        jack_client_close(client);
    }
    jack_ringbuffer_free(received);
    jack_ringbuffer_free(sending);
}

void JackMidiPeer::send(const Bytes& message) {
    putMessage(sending, message.data(), message.size());
}

JackMidiPeer::Bytes JackMidiPeer::nextMessage(int timeoutMs) {
    unsigned char length = 0;
    const bool came = waitFor(
        [&] {
            // The length and the bytes are written in two steps, so both must be there before
            // anything is taken.
            return jack_ringbuffer_peek(received, reinterpret_cast<char*>(&length), 1) == 1 &&
                   jack_ringbuffer_read_space(received) >= length + 1u;
        },
        timeoutMs);
    if (!came) {
        return {};
    }
    Bytes message(length);
    jack_ringbuffer_read_advance(received, 1);
    jack_ringbuffer_read(received, reinterpret_cast<char*>(message.data()), length);
    return message;
}

int JackMidiPeer::process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<JackMidiPeer*>(self);
    std::this_thread::sleep_for(peer->cycleWork.load());
    peer->receive(frames);
    peer->transmit(frames);
    return 0;
}

void JackMidiPeer::receive(jack_nframes_t frames) {
    if (input == nullptr) {
        return;
    }
    void* buffer = jack_port_get_buffer(input, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0) {
            putMessage(received, event.buffer, event.size);
        }
    }
}

void JackMidiPeer::transmit(jack_nframes_t frames) {
    if (output == nullptr) {
        return;
    }
    void* buffer = jack_port_get_buffer(output, frames);
    // Needed in every cycle, or events left in the buffer could go out again.
    jack_midi_clear_buffer(buffer);
    unsigned char length = 0;
    while (jack_ringbuffer_peek(sending, reinterpret_cast<char*>(&length), 1) == 1 &&
           jack_ringbuffer_read_space(sending) >= length + 1u) {
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
        // The buffer is full: the message was only peeked at, so it stays queued for the next
        // cycle.
        if (event == nullptr) {
            return;
        }
        jack_ringbuffer_read_advance(sending, 1);
        jack_ringbuffer_read(sending, reinterpret_cast<char*>(event), length);
    }
}

}  // namespace testsupport
