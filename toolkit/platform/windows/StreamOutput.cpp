/*
 * Sends each message with one write and reports whether it went out whole. Files and devices are
 * written synchronously through handle, while a pipe gets an overlapped write that is finished or
 * cancelled before write returns, so writeEvent can serve the next one. An object uses either
 * handle or pipe, never both.
 */
#include "toolkit/platform/windows/StreamOutput.h"

namespace platform {

std::unique_ptr<StreamOutput> StreamOutput::open(const std::string& path) {
    if (NamedPipe::isPipePath(path)) {
        // Returned even when the pipe is not valid yet, for instance while another writer holds
        // it: writeToPipe tries to reopen it on each write.
        return std::unique_ptr<StreamOutput>(new StreamOutput(
            INVALID_HANDLE_VALUE, std::make_unique<NamedPipe>(path, GENERIC_WRITE)));
    }
    // Appending, so that every write lands at the end even with another writer.
    const HANDLE handle =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<StreamOutput>(new StreamOutput(handle, nullptr));
}

StreamOutput::StreamOutput(HANDLE handle, std::unique_ptr<NamedPipe> pipe)
    : handle(handle),
      pipe(std::move(pipe)),
      writeEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

StreamOutput::~StreamOutput() {
    pipe.reset();
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    CloseHandle(writeEvent);
}

bool StreamOutput::write(const std::uint8_t* bytes, std::size_t count) {
    if (pipe) {
        return writeToPipe(bytes, static_cast<DWORD>(count));
    }
    DWORD written = 0;
    return WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) &&
           written == count;
}

bool StreamOutput::writeToPipe(const std::uint8_t* bytes, DWORD count) {
    if (!pipe->valid()) {
        pipe->reopen();
    }
    if (!pipe->connected()) {
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeEvent;
    ResetEvent(writeEvent);
    DWORD written = 0;
    if (!WriteFile(pipe->get(), bytes, count, &written, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            // This message is not sent again; the reopened pipe serves later ones.
            pipe->reopen();  // the reader went away
            return false;
        }
        // A full pipe: what did not go at once is taken back rather than waited for.
        CancelIoEx(pipe->get(), &overlapped);
        // The write may have finished before the cancel: then written holds its count, say 3 of 3,
        // and the call succeeds, while a cancelled one counts as 0. The wait also keeps overlapped
        // alive for as long as the system uses it.
        if (!GetOverlappedResult(pipe->get(), &overlapped, &written, TRUE)) {
            written = 0;
        }
    }
    return written == count;
}

std::unique_ptr<MidiOutputSink> openStreamOutput(const std::string& path) {
    return StreamOutput::open(path);
}

}  // namespace platform
