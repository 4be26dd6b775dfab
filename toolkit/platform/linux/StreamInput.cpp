/*
 * Reads MIDI bytes from a regular file, FIFO or device node on a thread of its own and hands each
 * parsed message to a callback. Opening sets up the descriptors, starting launches the reader, and
 * its loop reads until nothing is left, then sleeps until there is more. An eventfd breaks that
 * sleep when the input is stopped. A regular file is watched through inotify, since poll reports
 * such a file as readable even at its end.
 */
#include "toolkit/platform/linux/StreamInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MidiByteParser.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/RealTime.h"

namespace platform {
namespace {

// Without change notifications (the per-user limit can run out) a file is looked at this often.
constexpr int kFilePollMilliseconds = 2;

void closeIfOpen(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

ssize_t readRetrying(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

std::unique_ptr<StreamInput> StreamInput::open(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;  // the reason the caller reports
        return nullptr;
    }
    const bool isFile = S_ISREG(info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::unique_ptr<StreamInput> input(new StreamInput(fd, isFile, path));
    // Once its last writer closes, a FIFO reads as ended and polls as hung up, which would end the
    // reader. Holding a write end ourselves keeps it waiting for the next writer. The read end
    // must be open first: a non-blocking open for writing fails without a reader.
    if (S_ISFIFO(info.st_mode)) {
        input->keepOpenFd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    return input->wakeFd < 0 ? nullptr : std::move(input);
}

StreamInput::StreamInput(int fd, bool isFile, const std::string& path)
    : fd(fd), isFile(isFile), wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (isFile) {
        watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watchFd >= 0 && ::inotify_add_watch(watchFd, path.c_str(), IN_MODIFY) < 0) {
            ::close(watchFd);
            watchFd = -1;
        }
    }
}

StreamInput::~StreamInput() {
    stop();
    for (int open : {fd, keepOpenFd, watchFd, wakeFd}) {
        closeIfOpen(open);
    }
}

bool StreamInput::start(MidiInCallback callback, void* instance) {
    if (reader.joinable()) {
        return true;
    }
    // Only the first start on a regular file plays it from the beginning. A restart, or any start
    // on a FIFO or device, drops what piled up before it.
    if (startedBefore || !isFile) {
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
    const std::uint64_t one = 1;
    stopping = true;
    (void)!::write(wakeFd, &one, sizeof one);
    reader.join();
    stopping = false;
    // Drained after the join, or the leftover count would end the first wait of the next start at
    // once.
    std::uint64_t count;
    (void)!::read(wakeFd, &count, sizeof count);
}

void StreamInput::skipPending() {
    if (isFile) {
        ::lseek(fd, 0, SEEK_END);
        return;
    }
    // Only what waits now: a stream that never pauses must not hold up the start.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) {
        return;
    }
    std::uint8_t buffer[256];
    // With 600 bytes waiting, the reads take at most 256, 256 and 88. An end or error gives n <= 0
    // and stops the loop early.
    for (ssize_t n = 1; waiting > 0 && n > 0; waiting -= static_cast<int>(n)) {
        n = readRetrying(fd, buffer, std::min(sizeof buffer, static_cast<std::size_t>(waiting)));
    }
}

void StreamInput::run(MidiInCallback callback, void* instance, std::int64_t startTime) {
    enterRealTime();
    MidiByteParser parser;
    std::uint8_t buffer[256];
    while (!stopping) {
        const ssize_t n = readRetrying(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Counted from the start call, and shared by every message completed in this read.
            const auto time = static_cast<std::uint32_t>(millisecondCounter() - startTime);
            bool delivered = false;
            for (ssize_t i = 0; i < n; ++i) {
                if (const auto message = parser.push(buffer[i])) {
                    callback(instance, *message, time);
                    delivered = true;
                }
            }
            // Once per read: the main loop takes everything queued in one pass.
            if (delivered) {
                LoopWakeup::shared().raise();
            }
        } else if (!waitForBytes()) {
            return;
        }
    }
}

// False when the thread is told to end, or when a device node went away.
bool StreamInput::waitForBytes() {
    const bool polled = isFile && watchFd < 0;
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {isFile ? watchFd : fd, POLLIN, 0}};
    const int ready = ::poll(fds, polled ? 1 : 2, polled ? kFilePollMilliseconds : -1);
    if (ready < 0) {
        return errno == EINTR;
    }
    if (fds[0].revents != 0) {
        return false;
    }
    if (isFile && !polled) {
        // The events' contents do not matter, as the loop reads the file again anyway. They are
        // emptied so that the next poll sleeps until a new change.
        char events[4096];
        while (readRetrying(watchFd, events, sizeof events) > 0) {
        }
    }
    return polled || (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

std::unique_ptr<MidiInputSource> openStreamInput(const std::string& path) {
    return StreamInput::open(path);
}

}  // namespace platform
