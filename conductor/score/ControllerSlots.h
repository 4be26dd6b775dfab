#pragma once

#include <array>

#include "conductor/score/ControllerSlot.h"

struct BatonReadings;
class MidiSender;

// The sixteen controller slots, numbered 0 to 15. Numbers outside that range name no slot.
class ControllerSlots {
  public:
    static constexpr int kSlots = 16;

    ControllerSlots(MidiSender& synthOut, const BatonReadings& readings);

    // Sets everything but the last value.
    void set(int slot, const ControllerSlot& settings);
    bool isOn(int slot) const;
    bool anyOn() const;
    // Sends the slot's controller when its source has moved far enough since the last value.
    void updateSlot(int slot);
    void resetLastValues();

  private:
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }
    // The slot's value before its offset, false when the slot has nothing to send now.
    bool rawValue(const ControllerSlot& slot, int& value) const;
    bool positionValue(int source, int stick1, int stick2, int& value) const;
    bool stick1Down() const;
    bool stick2Down() const;

    MidiSender& synthOut;
    const BatonReadings& readings;
    std::array<ControllerSlot, kSlots> slots{};
};
