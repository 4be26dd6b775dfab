#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/platform/MidiInputSource.h"
#include "toolkit/platform/MidiOutputSink.h"

namespace platform {

// The system's MIDI service. On Linux: the ALSA sequencer through RtMidi or JACK through libjack,
// named by KOVEX_MIDI_API ("alsa", "jack", "none"); unset, it is ALSA when the sequencer opens,
// else JACK when a server already runs (one is never started), else none. On Windows: Windows
// Multimedia MIDI ("winmm" or "none"). Nothing it does prints to the console: the libraries' own
// messages are silenced.
class SystemMidi {
  public:
    // Defined by each operating system's half.
    enum class Service;

    static SystemMidi fromEnvironment();

    // "ALSA" or "JACK"; empty for none.
    std::string serviceName() const;

    // The ports of the other programs, in the service's order; our own ports are left out.
    std::vector<std::string> inputNames() const;
    std::vector<std::string> outputNames() const;
    // Null when no port of that name is there any more or it cannot be opened.
    std::unique_ptr<MidiInputSource> openInput(const std::string& name) const;
    std::unique_ptr<MidiOutputSink> openOutput(const std::string& name) const;

  private:
    explicit SystemMidi(Service service) : service(service) {}

    Service service;
};

}  // namespace platform
