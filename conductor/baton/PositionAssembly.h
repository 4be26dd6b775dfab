#pragma once

#include <cstdint>

// A stick position report under construction: x, y and z arrive as three separate messages.
// The mask is 8 bits on purpose; its wrap-around decides when a repeated part completes again.
struct PositionAssembly {
    std::uint8_t mask = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t z = 0;
    std::int32_t time = 0;
};
