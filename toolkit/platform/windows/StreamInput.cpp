#include "toolkit/platform/windows/StreamInput.h"

#include <algorithm>

#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MidiByteParser.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace platform {
namespace {

// A regular file is looked at this often for bytes appended to it: Windows reports the growth
// of a file that a writer holds open late, or not at all, so change notifications cannot be
// relied on.
constexpr DWORD kFilePollMilliseconds = 2;
// How soon a pipe held by another reader is tried again.
constexpr DWORD kBusyPipeRetryMilliseconds = 20;

// A serial line answers a read with what it has as soon as it has anything.
void readAsBytesCome(HANDLE device) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
    SetCommTimeouts(device, &timeouts);
}

}  // namespace

std::unique_ptr<StreamInput> StreamInput::open(const std::string& path) {
    if (NamedPipe::isPipePath(path)) {
        auto pipe = std::make_unique<NamedPipe>(path, GENERIC_READ);
        return pipe->valid() ? std::unique_ptr<StreamInput>(new StreamInput(
                                   Kind::Pipe, INVALID_HANDLE_VALUE, std::move(pipe)))
                             : nullptr;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool device = attributes == INVALID_FILE_ATTRIBUTES &&
                        GetLastError() != ERROR_FILE_NOT_FOUND &&
                        GetLastError() != ERROR_PATH_NOT_FOUND;
    if ((attributes == INVALID_FILE_ATTRIBUTES && !device) ||
        (!device && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return nullptr;
    }
    const HANDLE handle = CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, device ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const bool isFile = GetFileType(handle) == FILE_TYPE_DISK;
    if (!isFile) {
        readAsBytesCome(handle);
    }
    return std::unique_ptr<StreamInput>(
        new StreamInput(isFile ? Kind::File : Kind::Device, handle, nullptr));
}

StreamInput::StreamInput(Kind kind, HANDLE handle, std::unique_ptr<NamedPipe> pipe)
    : kind(kind),
      handle(handle),
      pipe(std::move(pipe)),
      stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      readEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

StreamInput::~StreamInput() {
    stop();
    pipe.reset();
    for (HANDLE open : {handle, stopEvent, readEvent}) {
        if (open != INVALID_HANDLE_VALUE && open != nullptr) {
            CloseHandle(open);
        }
    }
}

bool StreamInput::start(MidiInCallback callback, void* instance) {
    if (reader.joinable()) {
        return true;
    }
    if (startedBefore || kind != Kind::File) {
        skipPending();
    }
    startedBefore = true;
    reader = std::thread(&StreamInput::run, this, callback, instance, millisecondCounter());
    return true;
}

void StreamInput::stop() {
    if (!reader.joinable()) {
        return;
    }
    stopping = true;
    SetEvent(stopEvent);
    reader.join();
    stopping = false;
    ResetEvent(stopEvent);
}

void StreamInput::skipPending() {
    if (kind == Kind::File) {
        SetFilePointer(handle, 0, nullptr, FILE_END);
        return;
    }
    // Only what waits now: a stream that never pauses must not hold up the start.
    DWORD waiting = 0;
    if (kind != Kind::Pipe || !pipe->connected() ||
        !PeekNamedPipe(pipe->get(), nullptr, 0, nullptr, &waiting, nullptr)) {
        return;
    }
    std::uint8_t buffer[256];
    while (waiting > 0) {
        const DWORD n = readOverlapped(buffer, std::min<DWORD>(sizeof buffer, waiting));
        if (n == 0) {
            return;
        }
        waiting -= n;
    }
}

void StreamInput::run(MidiInCallback callback, void* instance, std::int64_t startTime) {
    MidiByteParser parser;
    std::uint8_t buffer[256];
    while (!stopping) {
        const DWORD n = readSome(buffer, sizeof buffer);
        const auto time = static_cast<std::uint32_t>(millisecondCounter() - startTime);
        bool delivered = false;
        for (DWORD i = 0; i < n && !stopping; ++i) {
            if (const auto message = parser.push(buffer[i])) {
                callback(instance, *message, time);
                delivered = true;
            }
        }
        // Once per read: the main loop takes everything queued in one pass.
        if (delivered) {
            LoopWakeup::shared().raise();
        }
        if (n == 0 && kind == Kind::Device) {
            return;  // the device went away
        }
    }
}

DWORD StreamInput::readSome(std::uint8_t* buffer, DWORD size) {
    switch (kind) {
        case Kind::File:
            return readFile(buffer, size);
        case Kind::Pipe:
            if (!waitForWriter()) {
                return 0;
            }
            if (const DWORD n = readOverlapped(buffer, size)) {
                return n;
            }
            // The writer went away; the next one may come.
            if (!stopping) {
                pipe->reopen();
            }
            return 0;
        case Kind::Device:
            return readOverlapped(buffer, size);
    }
    return 0;
}

DWORD StreamInput::readFile(std::uint8_t* buffer, DWORD size) {
    DWORD n = 0;
    if (ReadFile(handle, buffer, size, &n, nullptr) && n > 0) {
        return n;
    }
    pause(kFilePollMilliseconds);
    return 0;
}

// A read that the stop event can end: on stop it is cancelled and waited for, so that no read
// into the buffer outlives the call.
DWORD StreamInput::readOverlapped(std::uint8_t* buffer, DWORD size) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = readEvent;
    ResetEvent(readEvent);
    const HANDLE from = source();
    DWORD n = 0;
    if (ReadFile(from, buffer, size, &n, &overlapped)) {
        return n;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        return 0;
    }
    const HANDLE events[2] = {stopEvent, readEvent};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
        CancelIoEx(from, &overlapped);
    }
    return GetOverlappedResult(from, &overlapped, &n, TRUE) ? n : 0;
}

// False when the thread is told to end first.
bool StreamInput::waitForWriter() {
    while (!pipe->connected()) {
        if (!pipe->valid()) {
            if (!pause(kBusyPipeRetryMilliseconds)) {
                return false;
            }
            pipe->reopen();
            continue;
        }
        const HANDLE events[2] = {stopEvent, pipe->connectEvent()};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}

bool StreamInput::pause(DWORD milliseconds) const {
    return WaitForSingleObject(stopEvent, milliseconds) == WAIT_TIMEOUT;
}

std::unique_ptr<MidiInputSource> openStreamInput(const std::string& path) {
    return StreamInput::open(path);
}

}  // namespace platform
