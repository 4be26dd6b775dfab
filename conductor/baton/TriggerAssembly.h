#pragma once

#include <cstdint>

// A stick trigger report under construction: value, x and y arrive as three separate messages.
struct TriggerAssembly {
    std::uint8_t mask = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t value = 0;
    std::int32_t time = 0;
};
