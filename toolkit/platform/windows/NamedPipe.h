#pragma once

#include <windows.h>

#include <string>

namespace platform {

// One end of a named pipe (\\.\pipe\NAME) used as a MIDI cable. A Windows pipe exists only while
// a process holds it, not as a name in a folder as a FIFO does, so whichever end comes first
// makes the pipe and waits for the other end, and the later one connects to it. The other end
// may come and go: the pipe is there again for the next one. Every operation is overlapped, so
// that nothing waits unless the caller waits on an event.
class NamedPipe {
  public:
    static bool isPipePath(const std::string& path);

    // Connects to the pipe, or makes it when no end has made it yet; false when neither works.
    NamedPipe(const std::string& path, DWORD access);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    // True once the other end is there; never waits.
    bool connected();
    // Set when the other end connects to the pipe this end made, while it waits for one.
    HANDLE connectEvent() const { return connecting.hEvent; }
    // After the other end went away: waits for the next one (the pipe this end made) or
    // connects to, or makes, the pipe anew.
    void reopen();

  private:
    void open();
    void listen();
    void close();

    std::string path;
    DWORD access;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool made = false;       // this end made the pipe
    bool listening = false;  // waiting for the other end to connect
    OVERLAPPED connecting{};
};

}  // namespace platform
