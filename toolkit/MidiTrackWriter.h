#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes one track of a Standard MIDI File straight into the bytes of its MTrk chunk, events
// in time order, each with its status byte. A writer of a large file keeps only these bytes,
// a few a message, instead of every event in memory.
class MidiTrackWriter {
  public:
    MidiTrackWriter();

    void channelMessage(std::uint32_t tick, int status, int data1, int data2);
    // A meta event (status 0xFF and its type) or a SysEx (status 0xF0 or 0xF7, no type).
    void bytesEvent(std::uint32_t tick, int status, int metaType, const std::uint8_t* bytes,
                    std::size_t size);
    // Ends the chunk with End of Track at the tick, or at the last event when that is later,
    // and hands its bytes over; the writer then starts an empty track.
    std::vector<std::uint8_t> finish(std::uint32_t endTick);

  private:
    void delta(std::uint32_t tick);
    void variableLength(std::uint32_t value);

    std::vector<std::uint8_t> out;
    std::uint32_t last = 0;
};
