#pragma once

#include <string>

#include "tools/batonsim/MidiByteReader.h"

// Reads raw MIDI bytes from a FIFO, a device node or a regular file. A regular file is read
// from its start and then followed for bytes appended later.
class MidiByteSource {
  public:
    MidiByteSource() = default;
    ~MidiByteSource();
    MidiByteSource(const MidiByteSource&) = delete;
    MidiByteSource& operator=(const MidiByteSource&) = delete;

    bool open(const std::string& path);
    // -1 for a regular file, which is always readable and so is read on every turn instead.
    int pollDescriptor() const { return regularFile ? -1 : fd; }
    // Feeds every byte that can be read without waiting.
    void readAvailable(MidiByteReader& reader);

  private:
    int fd = -1;
    bool regularFile = false;
};
