/*
 * Turns stick positions and dials into MIDI controller changes by way of configurable slots.
 * updateSlot has rawValue pick the reading by the slot's kind and source, takes off the offset,
 * runs the result ahead of the movement and sends it if it differs enough from the last one. Each
 * slot's lastValue is the state carried from one update to the next. The readings are held by
 * reference, so an update sees whatever they contain at that moment.
 */
#include "conductor/score/ControllerSlots.h"

#include <algorithm>

#include "conductor/baton/BatonReadings.h"
#include "toolkit/MidiSender.h"

namespace {

enum SlotKind { KindX = 1, KindY = 2, KindZ = 3, KindDial = 4 };
// Sources 11 and 21 are stick 1 and stick 2 turned upside down (127 minus the value).
enum SlotSource { Stick1 = 1, Stick2 = 2, Stick1Inverted = 11, Stick2Inverted = 21 };

constexpr int kNoSource = -1;

// Halves rounding down below zero as well, where plain division would round toward zero: 3 gives
// 1, but -3 gives -(4 / 2) = -2. A difference of 1 therefore gives no step, while -1 gives a step
// of -1.
int floorHalf(int difference) {
    return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

}  // namespace

ControllerSlots::ControllerSlots(MidiSender& synthOut, const BatonReadings& readings)
    : synthOut(synthOut), readings(readings) {}

void ControllerSlots::set(int slot, const ControllerSlot& settings) {
    if (!validSlot(slot)) {
        return;
    }
    // The incoming settings carry a lastValue of their own; the slot's is put back over it, so the
    // next step is still measured from what was last sent.
    int lastValue = slots[slot].lastValue;
    slots[slot] = settings;
    slots[slot].lastValue = lastValue;
}

bool ControllerSlots::isOn(int slot) const {
    return validSlot(slot) && slots[slot].controllerNumber != 0;
}

bool ControllerSlots::anyOn() const {
    return std::any_of(slots.begin(), slots.end(),
                       [](const ControllerSlot& slot) { return slot.controllerNumber != 0; });
}

void ControllerSlots::resetLastValues() {
    for (ControllerSlot& slot : slots) {
        slot.lastValue = 0;
    }
}

void ControllerSlots::updateSlot(int number) {
    if (!validSlot(number)) {
        return;
    }
    ControllerSlot& slot = slots[number];
    int value = 0;
    if (!rawValue(slot, value)) {
        return;
    }
    // A value at or below the offset counts as 0, and a negative offset raises it: 50 becomes 30
    // with offset 20, and 60 with offset -10.
    value = value > slot.offset ? value - slot.offset : 0;
    // Running ahead of the movement by half of it makes the controller follow a moving stick
    // without lagging behind.
    int step = floorHalf(value - slot.lastValue);
    if (step == 0) {
        return;
    }
    // The value run ahead is stored, not the reading, so a stick at rest settles over the next
    // updates: from 40, a reading of 60 sends 70, then 55, 62 and 59, where the step becomes 0.
    slot.lastValue = value + step;
    synthOut.controlChange(slot.channel, slot.controllerNumber, slot.lastValue);
}

bool ControllerSlots::rawValue(const ControllerSlot& slot, int& value) const {
    switch (slot.kind) {
        case KindX:
            return positionValue(slot.source, readings.x1, readings.x2, value);
        case KindY:
            return positionValue(slot.source, readings.y1, readings.y2, value);
        case KindZ:
            // Height is sent whether or not the stick is down.
            value = slot.source == Stick1           ? readings.z1
                    : slot.source == Stick2         ? readings.z2
                    : slot.source == Stick1Inverted ? 127 - readings.z1
                    : slot.source == Stick2Inverted ? 127 - readings.z2
                                                    : kNoSource;
            // An unknown source still counts as a reading here, with kNoSource as its value,
            // whereas positionValue returns false for one.
            return true;
        case KindDial:
            value =
                slot.source >= 1 && slot.source <= 4 ? readings.dials[slot.source - 1] : kNoSource;
            return true;
        default:
            return false;
    }
}

// x and y only count while the stick is down, on the antenna.
bool ControllerSlots::positionValue(int source, int stick1, int stick2, int& value) const {
    switch (source) {
        case Stick1:
            value = stick1;
            return stick1Down();
        case Stick2:
            value = stick2;
            return stick2Down();
        case Stick1Inverted:
            value = 127 - stick1;
            return stick1Down();
        case Stick2Inverted:
            value = 127 - stick2;
            return stick2Down();
        default:
            return false;
    }
}

bool ControllerSlots::stick1Down() const {
    return readings.z1 > readings.set1;
}

bool ControllerSlots::stick2Down() const {
    return readings.z2 > readings.set2;
}
