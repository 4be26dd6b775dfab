#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "toolkit/platform/MidiInputSource.h"
#include "toolkit/platform/linux/JackPort.h"

namespace platform {

// An open input from another JACK client's MIDI output. Messages are delivered on JACK's
// process thread; a lock around each delivery lets stop wait for one that is under way.
class JackInput : public MidiInputSource {
  public:
    // Null when the port cannot be opened and connected.
    static std::unique_ptr<JackInput> open(const std::string& clientName, const std::string& peer);

    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  private:
    JackInput() = default;

    static void process(void* buffer, void* self);
    void deliver(const unsigned char* bytes, std::size_t count);

    std::mutex mutex;
    MidiInCallback callback = nullptr;  // null while stopped
    void* instance = nullptr;
    std::int64_t startTime = 0;
    std::unique_ptr<JackPort> port;  // last, so that its cycles end before the rest goes
};

}  // namespace platform
