#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Where an open output device puts its bytes: a stream or a system MIDI port.
class MidiOutputSink {
  public:
    virtual ~MidiOutputSink() = default;
    // Writes one whole message; false when it cannot go out now.
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
};

}  // namespace platform
