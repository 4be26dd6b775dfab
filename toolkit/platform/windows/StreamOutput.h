#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "toolkit/platform/MidiOutputSink.h"
#include "toolkit/platform/windows/NamedPipe.h"

namespace platform {

// Raw MIDI bytes to a path: a regular file (created when missing, appended to otherwise), a
// named pipe (\\.\pipe\NAME), or a device such as a serial line. A write never blocks the
// caller on a pipe: a message that cannot be written whole now is refused, and so is one sent
// while no reader is there. A reader may come and go.
class StreamOutput : public MidiOutputSink {
  public:
    // Null when the path cannot be opened or created.
    static std::unique_ptr<StreamOutput> open(const std::string& path);
    ~StreamOutput() override;

    bool write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    StreamOutput(HANDLE handle, std::unique_ptr<NamedPipe> pipe);
    bool writeToPipe(const std::uint8_t* bytes, DWORD count);

    HANDLE handle;  // a file or device; for a pipe, the pipe holds it
    std::unique_ptr<NamedPipe> pipe;
    HANDLE writeEvent;
};

}  // namespace platform
