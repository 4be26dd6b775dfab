#pragma once

#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/platform/MidiInputSource.h"

namespace platform {

// An open input port of ALSA's sequencer. RtMidi calls on its own thread; a lock
// around each delivery lets stop wait for one that is under way.
class AlsaInput : public MidiInputSource {
  public:
    explicit AlsaInput(std::unique_ptr<RtMidiIn> port);
    ~AlsaInput() override;

    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  private:
    static void received(double, std::vector<unsigned char>* bytes, void* self);
    void deliver(const std::vector<unsigned char>& bytes);

    std::mutex mutex;
    MidiInCallback callback = nullptr;  // null while stopped
    void* instance = nullptr;
    std::int64_t startTime = 0;
    std::unique_ptr<RtMidiIn> port;  // last, so that its thread ends before the rest goes
};

}  // namespace platform
