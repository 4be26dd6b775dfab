#pragma once

#include <string>

#include "tools/batonsim/MidiMessage.h"

// Writes short messages as raw MIDI bytes to a FIFO, a device node or a file.
class MidiByteWriter {
  public:
    MidiByteWriter() = default;
    ~MidiByteWriter();
    MidiByteWriter(const MidiByteWriter&) = delete;
    MidiByteWriter& operator=(const MidiByteWriter&) = delete;

    // False when the path cannot be opened; a missing path is created as a file.
    bool open(const std::string& path);
    // A message that finds the cable full is lost, as on a cable nobody listens to.
    void send(const MidiMessage& message);

  private:
    int fd = -1;
};
