#pragma once

#include <array>

struct BatonReadings;
class MidiSender;

// The sixteen controller slots, numbered 0 to 15, each turning a stick position or a dial into
// a MIDI controller while a score plays. Numbers outside that range name no slot.
class ControllerSlots {
  public:
    static constexpr int kSlots = 16;

    // A controller number of 0 means the slot is off.
    struct Slot {
        int controllerNumber = 0;
        int channel = 0;
        int kind = 0;
        int source = 0;
        int offset = 0;
        int lastValue = 0;
    };

    ControllerSlots(MidiSender& synthOut, const BatonReadings& readings);

    // Sets everything but the last value.
    void set(int slot, const Slot& settings);
    bool isOn(int slot) const;
    bool anyOn() const;
    // Sends the slot's controller when its source has moved far enough since the last value.
    void updateSlot(int slot);
    void resetLastValues();

  private:
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }
    // The slot's value before its offset, false when the slot has nothing to send now.
    bool rawValue(const Slot& slot, int& value) const;

    MidiSender& synthOut;
    const BatonReadings& readings;
    std::array<Slot, kSlots> slots{};
};
