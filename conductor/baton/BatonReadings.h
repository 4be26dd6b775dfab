#pragma once

#include <cstdint>

// The newest value of every baton quantity, written as soon as its message arrives, whether or
// not the report it belongs to completes. The score player reads it and clears the pending flags.
struct BatonReadings {
    std::int16_t x1 = 0, y1 = 0, z1 = 0;
    std::int16_t x2 = 0, y2 = 0, z2 = 0;
    std::int16_t dials[4] = {0, 0, 0, 0};
    std::int16_t trigger1Pending = 0, trigger2Pending = 0;
    std::int32_t trigger1Time = 0, trigger2Time = 0;
    std::int16_t trigger1Value = 0, trigger2Value = 0;
    std::int16_t trigger1X = 0, trigger1Y = 0, trigger2X = 0, trigger2Y = 0;
    std::int16_t hit1 = 0, set1 = 0, hit2 = 0, set2 = 0;
};
