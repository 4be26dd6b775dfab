#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>
#include <vector>

#include "toolkit/platform/linux/SystemInput.h"

namespace platform {

// An open input port of ALSA's sequencer; RtMidi calls on its own thread.
class AlsaInput : public SystemInput {
  public:
    explicit AlsaInput(std::unique_ptr<RtMidiIn> port);

  private:
    static void received(double, std::vector<unsigned char>* bytes, void* self);

    std::unique_ptr<RtMidiIn> port;
};

}  // namespace platform
