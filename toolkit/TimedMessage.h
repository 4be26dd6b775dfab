#pragma once

#include <cstdint>

// One incoming MIDI short message with the time stamp its input device gave it.
// The four message bytes are the platform's packed value, lowest byte first.
struct TimedMessage {
    std::uint32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint8_t data3;

    static TimedMessage fromPacked(std::uint32_t time, std::uint32_t packed) {
        return TimedMessage{
            time, static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
    }

    std::uint32_t packed() const {
        return status | (data1 << 8) | (data2 << 16) | (static_cast<std::uint32_t>(data3) << 24);
    }
};

static_assert(sizeof(TimedMessage) == 8, "a timed message travels as 8 bytes");
