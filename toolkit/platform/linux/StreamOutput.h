#pragma once

#include <memory>
#include <string>

#include "toolkit/platform/MidiOutputSink.h"

namespace platform {

// Raw MIDI bytes to a path: a regular file (created when missing, appended to otherwise), a
// FIFO, or a device node. A write never blocks the caller on a FIFO or a node: a message that
// cannot be written whole now is refused. A FIFO nobody reads yet, or any more, is opened
// again on the next message, so a reader may come and go; problem() says when none is there.
class StreamOutput : public MidiOutputSink {
  public:
    // Null when the path cannot be opened or created.
    static std::unique_ptr<StreamOutput> open(const std::string& path);
    ~StreamOutput() override;

    bool write(const std::uint8_t* bytes, std::size_t count) override;
    std::string problem() const override;

  private:
    StreamOutput(std::string path, int fd, bool isFifo);
    bool ensureFifoReader();

    std::string path;
    int fd;
    bool isFifo;
    // The error of the last write that failed for another reason than a missing reader; 0
    // once one succeeds.
    int writeError = 0;
};

}  // namespace platform
