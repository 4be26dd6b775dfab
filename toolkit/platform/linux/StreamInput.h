#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "toolkit/platform/MidiInputSource.h"

namespace platform {

// Raw MIDI bytes from a path, parsed and delivered on a reading thread of its own while
// started. A FIFO stays open across writers that come and go; a regular file is read from its
// start and then followed as it grows; a device node is read like a FIFO.
class StreamInput : public MidiInputSource {
  public:
    // Null when the path does not exist, is a folder or cannot be read.
    static std::unique_ptr<StreamInput> open(const std::string& path);
    ~StreamInput() override;

    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  private:
    StreamInput(int fd, bool isFile, const std::string& path);
    void skipPending();
    void run(MidiInCallback callback, void* instance, std::int64_t startTime);
    bool waitForBytes();

    int fd;
    bool isFile;
    bool startedBefore = false;
    int keepOpenFd = -1;  // our own writer, so that the last writer closing is no end of file
    int watchFd = -1;     // change notifications of a regular file
    int wakeFd = -1;      // tells the reading thread to end
    // Also checked between reads, so that a stream that never pauses cannot keep it running.
    std::atomic<bool> stopping{false};
    std::thread reader;
};

}  // namespace platform
