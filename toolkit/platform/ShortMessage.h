#pragma once

#include <cstdint>

namespace platform {

// The number of data bytes that follow a status byte in a short message; -1 for a byte that
// starts no short message (a data byte, or the system-exclusive bytes 0xF0 and 0xF7).
int dataByteCount(std::uint8_t status);

inline std::uint8_t messageByte(std::uint32_t message, int index) {
    return static_cast<std::uint8_t>(message >> (8 * index));
}

inline std::uint32_t packMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    return status | (static_cast<std::uint32_t>(data1) << 8) |
           (static_cast<std::uint32_t>(data2) << 16);
}

// One short message by its bytes, for code that reads or builds messages; the MIDI services
// carry it packed, status first in the lowest byte. A data byte its status has no use for is 0.
struct ShortMessage {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    static ShortMessage fromPacked(std::uint32_t message) {
        return {messageByte(message, 0), messageByte(message, 1), messageByte(message, 2)};
    }
    std::uint32_t packed() const { return packMessage(status, data1, data2); }
    // The status byte and the data bytes it calls for, as they go over a cable.
    int byteCount() const { return 1 + (dataByteCount(status) > 0 ? dataByteCount(status) : 0); }

    int kind() const { return status & 0xF0; }
    int channel() const { return status & 0x0F; }
    // A note-on with velocity 0 ends a note, as a note-off does.
    bool isNoteOn() const { return kind() == 0x90 && data2 > 0; }
    bool endsNote() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }

    bool operator==(const ShortMessage& other) const {
        return status == other.status && data1 == other.data1 && data2 == other.data2;
    }
    bool operator!=(const ShortMessage& other) const { return !(*this == other); }
};

}  // namespace platform
