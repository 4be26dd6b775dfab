#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "toolkit/platform/MidiInputSource.h"
#include "toolkit/platform/windows/NamedPipe.h"

namespace platform {

// Raw MIDI bytes from a path, parsed and delivered on a reading thread of its own while
// started: a named pipe (\\.\pipe\NAME), which stays open across writers that come and go; a
// regular file, read from its start and then followed as it grows; or a device such as a serial
// line (COM1), read as it delivers.
class StreamInput : public MidiInputSource {
  public:
    // Null when the path does not exist, is a folder or cannot be read.
    static std::unique_ptr<StreamInput> open(const std::string& path);
    ~StreamInput() override;

    bool start(MidiInCallback callback, void* instance) override;
    void stop() override;

  private:
    enum class Kind { File, Pipe, Device };

    StreamInput(Kind kind, HANDLE handle, std::unique_ptr<NamedPipe> pipe);
    HANDLE source() const { return pipe ? pipe->get() : handle; }
    void skipPending();
    void run(MidiInCallback callback, void* instance, std::int64_t startTime);
    // The bytes read into the buffer; 0 when the thread is told to end or the source is gone.
    DWORD readSome(std::uint8_t* buffer, DWORD size);
    DWORD readFile(std::uint8_t* buffer, DWORD size);
    DWORD readOverlapped(std::uint8_t* buffer, DWORD size);
    bool waitForWriter();
    // False when the thread is told to end.
    bool pause(DWORD milliseconds) const;

    Kind kind;
    HANDLE handle;  // a file or device; for a pipe, the pipe holds it
    std::unique_ptr<NamedPipe> pipe;
    HANDLE stopEvent;
    HANDLE readEvent;
    bool startedBefore = false;
    std::atomic<bool> stopping{false};
    std::thread reader;
};

}  // namespace platform
