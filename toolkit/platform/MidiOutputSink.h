#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Where an open output device puts its bytes: a stream or a system MIDI port.
class MidiOutputSink {
  public:
    virtual ~MidiOutputSink() = default;
    // Writes one whole message; false when it cannot go out now.
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Why the device takes no bytes now, or why the last write was refused, in words a
    // performer can act on ("no program reads the FIFO /tmp/synth"); empty while it takes them.
    virtual std::string problem() const { return {}; }
};

// A stream device: raw MIDI bytes written to a path (a file, created when missing and appended
// to otherwise, a pipe, a device node). Null when the path cannot be opened or created.
std::unique_ptr<MidiOutputSink> openStreamOutput(const std::string& path);

}  // namespace platform
