#pragma once

#include <cstdint>

class BatonLink;

// How much each buf register wanders: every register is sampled in 20 frames, one register per
// step, and the mean absolute deviation over frames 1 to 19 is printed.
struct NoiseMeasurement {
    static constexpr int kFrames = 20;
    static constexpr int kRegisters = 16;
    enum State { Idle = 0, Requested = 1, Running = 2 };

    int state = Idle;
    int frame = 0;
    int index = 0;
    // Never cleared between runs: a slot a run leaves unfilled keeps an earlier run's value.
    std::int32_t samples[kFrames][kRegisters] = {};
    std::int32_t means[kRegisters] = {};
    std::int32_t deviations[kRegisters] = {};
};

// One sampling step: reads the answer to the previous step's request and asks for the next
// register. Prints the deviations after the last step of a run.
void noiseMeasurementStep(BatonLink& link, NoiseMeasurement& noise);
