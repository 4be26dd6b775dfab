#include "toolkit/platform/linux/StreamOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// A reader that went away must refuse the next message, not end the program.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int openFifoWriter(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<StreamOutput> StreamOutput::open(const std::string& path) {
    ignoreBrokenPipes();
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        // With no reader yet the open fails with ENXIO; the first message tries again.
        return std::unique_ptr<StreamOutput>(new StreamOutput(path, openFifoWriter(path), true));
    }
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<StreamOutput>(new StreamOutput(path, fd, false));
}

StreamOutput::StreamOutput(std::string path, int fd, bool isFifo)
    : path(std::move(path)), fd(fd), isFifo(isFifo) {}

StreamOutput::~StreamOutput() {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool StreamOutput::ensureFifoReader() {
    if (fd < 0) {
        fd = openFifoWriter(path);
    }
    return fd >= 0;
}

bool StreamOutput::write(const std::uint8_t* bytes, std::size_t count) {
    if (isFifo && !ensureFifoReader()) {
        return false;
    }
    ssize_t written;
    do {
        written = ::write(fd, bytes, count);
    } while (written < 0 && errno == EINTR);
    writeError = written < 0 ? errno : 0;
    if (written < 0 && errno == EPIPE && isFifo) {
        ::close(fd);
        fd = -1;
        writeError = 0;  // the reader went away: problem() says so
    }
    // A short message is at most three bytes, below the size a pipe writes atomically, so a
    // partial write only happens on a device node that is already failing.
    return written == static_cast<ssize_t>(count);
}

std::string StreamOutput::problem() const {
    if (isFifo && fd < 0) {
        return "no program reads the FIFO " + path;
    }
    if (writeError == EAGAIN) {
        return path + " is full: its reader takes nothing";
    }
    return writeError != 0 ? path + ": " + std::strerror(writeError) : "";
}

std::unique_ptr<MidiOutputSink> openStreamOutput(const std::string& path) {
    return StreamOutput::open(path);
}

}  // namespace platform
