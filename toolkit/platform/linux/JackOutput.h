#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/platform/MidiOutputSink.h"
#include "toolkit/platform/linux/JackPort.h"

namespace platform {

// An open output to another JACK client's MIDI input. Messages go through a lock-free ring
// buffer to the process callback, which hands them all to the port in its next cycle.
class JackOutput : public MidiOutputSink {
  public:
    // Null when the port cannot be opened and connected.
    static std::unique_ptr<JackOutput> open(const std::string& clientName, const std::string& peer);
    // Returns once every message written has left in a cycle that is over.
    ~JackOutput() override;

    bool write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    JackOutput();

    static void process(void* buffer, void* self);
    void drain(void* buffer);
    void waitUntilSent() const;

    jack_ringbuffer_t* const pending;
    // Bytes the console thread has put in the ring buffer, and bytes the cycles have taken.
    std::uint64_t written = 0;
    std::atomic<std::uint64_t> taken{0};
    std::atomic<std::uint64_t> cycles{0};
    // Last, so that the client is closed before the ring buffer goes.
    std::unique_ptr<JackPort> port;
};

}  // namespace platform
