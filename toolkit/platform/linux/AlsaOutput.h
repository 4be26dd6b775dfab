#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>

#include "toolkit/platform/MidiOutputSink.h"

namespace platform {

// An open output port of ALSA's sequencer, through RtMidi.
class AlsaOutput : public MidiOutputSink {
  public:
    explicit AlsaOutput(std::unique_ptr<RtMidiOut> port);

    bool write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    static void failed(RtMidiError::Type type, const std::string& text, void* self);

    bool refused = false;
    std::unique_ptr<RtMidiOut> port;
};

}  // namespace platform
