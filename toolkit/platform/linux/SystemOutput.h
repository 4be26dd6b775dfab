#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>

#include "toolkit/platform/MidiOutputSink.h"

namespace platform {

// An open output port of the system's MIDI service.
class SystemOutput : public MidiOutputSink {
  public:
    explicit SystemOutput(std::unique_ptr<RtMidiOut> port);
    ~SystemOutput() override;

    bool write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    static void failed(RtMidiError::Type type, const std::string& text, void* self);

    bool refused = false;
    std::unique_ptr<RtMidiOut> port;
};

}  // namespace platform
