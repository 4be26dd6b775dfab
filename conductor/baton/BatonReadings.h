#pragma once

#include <cstdint>

// The newest value of every baton quantity, written as soon as its message arrives, whether or
// not the report it belongs to completes. The score player reads it and clears the pending flags.
struct BatonReadings {
    enum Axis { X = 0, Y = 1, Z = 2 };

    // Stick 1, or stick 2 for any other number.
    std::int16_t position(int stick, Axis axis) const {
        const std::int16_t* const sticks[2][3] = {{&x1, &y1, &z1}, {&x2, &y2, &z2}};
        return *sticks[stick == 1 ? 0 : 1][axis];
    }
    // A stick is down on the antenna while its z is above its set level.
    bool isDown(int stick) const { return position(stick, Z) > (stick == 1 ? set1 : set2); }

    std::int16_t x1 = 0, y1 = 0, z1 = 0;
    std::int16_t x2 = 0, y2 = 0, z2 = 0;
    std::int16_t dials[4] = {0, 0, 0, 0};
    std::int16_t trigger1Pending = 0, trigger2Pending = 0;
    std::int32_t trigger1Time = 0, trigger2Time = 0;
    std::int16_t trigger1Value = 0, trigger2Value = 0;
    std::int16_t trigger1X = 0, trigger1Y = 0, trigger2X = 0, trigger2Y = 0;
    std::int16_t hit1 = 0, set1 = 0, hit2 = 0, set2 = 0;
};
