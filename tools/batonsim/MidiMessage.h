#pragma once

#include <cstdint>

// One short MIDI message as it crosses the simulated cable.
struct MidiMessage {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};
