#pragma once

#include <cstdint>

#include "toolkit/MidiInOut.h"

// A MidiInOut that drains its own queue every pass into a note-on history and the last ten
// values of every controller on every channel.
class MidiHistoryPort : public MidiInOut {
  public:
    explicit MidiHistoryPort(const PortOptions& options = {});

    void poll();
    void process(const TimedMessage& message);
    int getNoteOnCount() const { return noteOns.getCount(); }
    TimedMessage extractNoteOn() { return noteOns.extract(); }
    RingBuffer<std::uint8_t>& controllerHistory(int channel, int controller);

  private:
    RingBuffer<TimedMessage> noteOns;
    RingBuffer<std::uint8_t> controllers[16][128];
};
