#pragma once

#include <cstdint>
#include <functional>

#include "tools/batonsim/MidiMessage.h"

// Turns a raw MIDI byte stream into short messages: running status, one- and two-byte
// messages; system exclusive and real-time bytes are skipped.
class MidiByteReader {
  public:
    using Handler = std::function<void(const MidiMessage&)>;

    explicit MidiByteReader(Handler handler) : handler(std::move(handler)) {}

    void feed(std::uint8_t byte);

  private:
    static int dataLength(std::uint8_t status);
    void startMessage(std::uint8_t status);

    Handler handler;
    std::uint8_t status = 0;  // 0: no status to run on
    std::uint8_t data[2] = {};
    int received = 0;
    bool inSysex = false;
};
