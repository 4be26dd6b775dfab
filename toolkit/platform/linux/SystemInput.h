#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "toolkit/platform/MidiInputSource.h"

namespace platform {

// What an input of the system's MIDI service (ALSA's sequencer, JACK) shares: the service
// delivers on a thread of its own, and a lock around each delivery lets stop wait for one that
// is under way. A subclass keeps its port as its own member, so the port, and with it the
// service's thread, goes before the lock does.
class SystemInput : public MidiInputSource {
  public:
    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  protected:
    // One short message of one to three bytes, status first, on the service's thread.
    void deliver(const unsigned char* bytes, std::size_t count);

  private:
    std::mutex mutex;
    MidiInCallback callback = nullptr;  // null while stopped
    void* instance = nullptr;
    std::int64_t startTime = 0;
};

}  // namespace platform
