#include "toolkit/platform/linux/JackOutput.h"

#include <jack/midiport.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// Room for thousands of messages: more than any burst of a score or a reset.
constexpr std::size_t kPendingBytes = 1 << 16;
// A server that stopped running its cycles must not hold the program's exit for long.
constexpr auto kSendWait = std::chrono::seconds(1);

}  // namespace

std::unique_ptr<JackOutput> JackOutput::open(const std::string& clientName,
                                             const std::string& peer) {
    std::unique_ptr<JackOutput> output(new JackOutput());
    output->port = JackPort::open(clientName, peer, true, &JackOutput::process, output.get());
    return output->port != nullptr ? std::move(output) : nullptr;
}

JackOutput::JackOutput() : pending(jack_ringbuffer_create(kPendingBytes)) {}

JackOutput::~JackOutput() {
    if (port != nullptr) {
        if (!port->closed()) {
            waitUntilSent();
        }
        port.reset();
    }
    jack_ringbuffer_free(pending);
}

// Each message is stored as its length byte, then its bytes.
bool JackOutput::write(const std::uint8_t* bytes, std::size_t count) {
    if (port->closed() || count == 0 || count > 255 ||
        jack_ringbuffer_write_space(pending) < count + 1) {
        return false;
    }
    const auto length = static_cast<char>(count);
    jack_ringbuffer_write(pending, &length, 1);
    jack_ringbuffer_write(pending, reinterpret_cast<const char*>(bytes), count);
    written += count + 1;
    return true;
}

void JackOutput::process(void* buffer, void* self) {
    auto* output = static_cast<JackOutput*>(self);
    output->drain(buffer);
    output->cycles.fetch_add(1, std::memory_order_release);
}

// What does not fit in this cycle's buffer stays for the next: a late note is better than none.
void JackOutput::drain(void* buffer) {
    jack_midi_clear_buffer(buffer);
    std::uint64_t moved = 0;
    unsigned char length = 0;
    while (jack_ringbuffer_peek(pending, reinterpret_cast<char*>(&length), 1) == 1 &&
           jack_ringbuffer_read_space(pending) >= length + 1u) {
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
        if (event == nullptr) {
            break;
        }
        jack_ringbuffer_read_advance(pending, 1);
        jack_ringbuffer_read(pending, reinterpret_cast<char*>(event), length);
        moved += length + 1u;
    }
    taken.fetch_add(moved, std::memory_order_release);
}

// The cycle that took the last messages is over once another cycle has begun and ended.
void JackOutput::waitUntilSent() const {
    const auto deadline = std::chrono::steady_clock::now() + kSendWait;
    const auto waitUntil = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    waitUntil([&] { return taken.load(std::memory_order_acquire) == written; });
    const std::uint64_t cycleTookThem = cycles.load(std::memory_order_acquire);
    waitUntil([&] { return cycles.load(std::memory_order_acquire) >= cycleTookThem + 2; });
}

}  // namespace platform
