#include "conductor/player/ControllerSlots.h"

#include <algorithm>

#include "conductor/baton/BatonReadings.h"
#include "toolkit/MidiSender.h"

namespace {

enum SlotKind { KindX = 1, KindY = 2, KindZ = 3, KindDial = 4 };

constexpr int kNoSource = -1;

// Sources 1 and 2 are stick 1 and stick 2; 11 and 21 the same sticks turned upside down (127
// minus the value).
struct StickSource {
    int stick = 0;
    bool inverted = false;
};

bool stickSource(int source, StickSource& stick) {
    switch (source) {
        case 1:
        case 2:
            stick = {source, false};
            return true;
        case 11:
        case 21:
            stick = {source / 10, true};
            return true;
        default:
            return false;
    }
}

int floorHalf(int difference) {
    return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

}  // namespace

ControllerSlots::ControllerSlots(MidiSender& synthOut, const BatonReadings& readings)
    : synthOut(synthOut), readings(readings) {}

void ControllerSlots::set(int slot, const Slot& settings) {
    if (!validSlot(slot)) {
        return;
    }
    int lastValue = slots[slot].lastValue;
    slots[slot] = settings;
    slots[slot].lastValue = lastValue;
}

bool ControllerSlots::isOn(int slot) const {
    return validSlot(slot) && slots[slot].controllerNumber != 0;
}

bool ControllerSlots::anyOn() const {
    return std::any_of(slots.begin(), slots.end(),
                       [](const Slot& slot) { return slot.controllerNumber != 0; });
}

void ControllerSlots::resetLastValues() {
    for (Slot& slot : slots) {
        slot.lastValue = 0;
    }
}

void ControllerSlots::updateSlot(int number) {
    if (!validSlot(number)) {
        return;
    }
    Slot& slot = slots[number];
    int value = 0;
    if (!rawValue(slot, value)) {
        return;
    }
    value = value > slot.offset ? value - slot.offset : 0;
    // Running ahead of the movement by half of it makes the controller follow a moving stick
    // without lagging behind.
    int step = floorHalf(value - slot.lastValue);
    if (step == 0) {
        return;
    }
    slot.lastValue = value + step;
    synthOut.controlChange(slot.channel, slot.controllerNumber, slot.lastValue);
}

bool ControllerSlots::rawValue(const Slot& slot, int& value) const {
    if (slot.kind == KindDial) {
        value = slot.source >= 1 && slot.source <= 4 ? readings.dials[slot.source - 1] : kNoSource;
        return true;
    }
    if (slot.kind < KindX || slot.kind > KindZ) {
        return false;
    }
    const auto axis = static_cast<BatonReadings::Axis>(slot.kind - KindX);
    StickSource stick;
    if (!stickSource(slot.source, stick)) {
        // Height is sent whether or not the stick is down, even from a source that is none.
        value = kNoSource;
        return axis == BatonReadings::Z;
    }
    const int position = readings.position(stick.stick, axis);
    value = stick.inverted ? 127 - position : position;
    // x and y only count while the stick is down, on the antenna.
    return axis == BatonReadings::Z || readings.isDown(stick.stick);
}
