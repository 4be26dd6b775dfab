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

}  // namespace platform
