#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Turns a raw MIDI byte stream into short messages, packed status first in the lowest byte.
// Channel messages keep their running status; real-time bytes (0xF8-0xFF) come out at once as
// one-byte messages, even between the bytes of another message; system-exclusive data is
// skipped up to its end; data bytes with no status to belong to are dropped.
class MidiByteParser {
  public:
    // The message this byte completes, if any.
    std::optional<std::uint32_t> push(std::uint8_t byte);

  private:
    std::optional<std::uint32_t> pushStatus(std::uint8_t status);
    std::optional<std::uint32_t> pushData(std::uint8_t data);

    std::uint8_t status = 0;  // 0 while no message is open
    bool inExclusive = false;
    int expected = 0;
    int received = 0;
    std::uint8_t data[2] = {0, 0};
};

}  // namespace platform
