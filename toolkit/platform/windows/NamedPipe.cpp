/*
 * Keeps one end of a pipe usable in whichever role falls to it: open first tries to connect as a
 * client and, failing that, makes the pipe and starts listening. connected turns a finished wait
 * into a usable link, and reopen readies this end for the next partner. The one OVERLAPPED in
 * connecting serves a single pending connect, which must end before the handle closes.
 */
#include "toolkit/platform/windows/NamedPipe.h"

namespace platform {
namespace {

constexpr char kPipePrefix[] = "\\\\.\\pipe\\";
// Room for many seconds of MIDI at the rate of a cable.
constexpr DWORD kBufferBytes = 4096;

}  // namespace

bool NamedPipe::isPipePath(const std::string& path) {
    // At least one character must follow the 9 of the prefix, whose letters match in either case:
    // \\.\PIPE\a passes, the bare prefix does not.
    return path.size() > sizeof kPipePrefix - 1 &&
           _strnicmp(path.c_str(), kPipePrefix, sizeof kPipePrefix - 1) == 0;
}

NamedPipe::NamedPipe(const std::string& path, DWORD access) : path(path), access(access) {
    connecting.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    open();
}

NamedPipe::~NamedPipe() {
    close();
    CloseHandle(connecting.hEvent);
}

void NamedPipe::open() {
    // Two ends that come at once: only one can make the first instance, the other connects.
    for (int attempt = 0; attempt < 2 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        handle = CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                             nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            made = false;
            return;
        }
        if (GetLastError() == ERROR_PIPE_BUSY) {
            return;  // another reader or writer holds it; reopen tries again later
        }
        const DWORD direction = access == GENERIC_READ ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
        handle = CreateNamedPipeA(
            path.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            kBufferBytes, kBufferBytes, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            made = true;
            listen();
        }
    }
}

void NamedPipe::listen() {
    ResetEvent(connecting.hEvent);
    listening = !ConnectNamedPipe(handle, &connecting) && GetLastError() == ERROR_IO_PENDING;
    // A client that came between the making of the pipe and this call leaves nothing pending that
    // would signal the event, so it is set by hand to wake whoever waits on it.
    if (!listening && GetLastError() == ERROR_PIPE_CONNECTED) {
        SetEvent(connecting.hEvent);
    }
}

bool NamedPipe::connected() {
    if (!valid()) {
        return false;
    }
    if (listening) {
        DWORD unused = 0;
        if (!GetOverlappedResult(handle, &connecting, &unused, FALSE)) {
            return false;
        }
        listening = false;
    }
    return true;
}

void NamedPipe::reopen() {
    if (made && valid()) {
        // The old client must be dropped before the same pipe can take another.
        DisconnectNamedPipe(handle);
        listen();
        return;
    }
    close();
    open();
}

void NamedPipe::close() {
    if (!valid()) {
        return;
    }
    if (listening) {
        CancelIoEx(handle, &connecting);
        DWORD unused = 0;
        // Waits for the cancelled connect to end, as the system may write to connecting until
        // then.
        GetOverlappedResult(handle, &connecting, &unused, TRUE);
        listening = false;
    }
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

}  // namespace platform
