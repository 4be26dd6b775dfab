#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Writes one track of a Standard MIDI File straight into the bytes of its MTrk chunk, events
// in time order, each with its status byte. A writer of a large file keeps only these bytes,
// a few a message, instead of every event in memory; they are kept in blocks of a fixed size,
// so a growing track never holds twice its size while it moves, and they are let go one by
// one as the chunk goes into the file's bytes.
class MidiTrackWriter {
  public:
    void channelMessage(std::uint32_t tick, int status, int data1, int data2);
    // A meta event (status 0xFF and its type) or a SysEx (status 0xF0 or 0xF7, no type).
    void bytesEvent(std::uint32_t tick, int status, int metaType, const std::uint8_t* bytes,
                    std::size_t size);
    // Ends the track with End of Track at the tick, or at the last event when that is later.
    void end(std::uint32_t endTick);
    // The bytes of the ended chunk, its header included.
    std::size_t chunkSize() const;
    // Appends the ended chunk to the file's bytes; the writer holds an empty track afterwards.
    void moveChunkTo(std::vector<std::uint8_t>& file);

  private:
    void delta(std::uint32_t tick);
    void variableLength(std::uint32_t value);
    void put(const std::uint8_t* bytes, std::size_t size);
    void put(std::initializer_list<std::uint8_t> bytes) { put(bytes.begin(), bytes.size()); }

    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t size = 0;
    std::uint32_t last = 0;
};
