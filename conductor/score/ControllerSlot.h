#pragma once

// One controller slot: turns a stick position or a dial into a MIDI controller while a score
// plays. A controller number of 0 means the slot is off.
struct ControllerSlot {
    int controllerNumber = 0;
    int channel = 0;
    int kind = 0;
    int source = 0;
    int offset = 0;
    int lastValue = 0;
};
