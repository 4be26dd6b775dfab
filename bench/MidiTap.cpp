/*
 * Collects timestamped MIDI messages from a FIFO on a thread of its own, while callers count, copy
 * or wait for them. The thread polls the FIFO and an eventfd, stamps each chunk it reads, forwards
 * the bytes if asked, then parses them into the shared list. One mutex guards that list and a
 * condition variable announces growth. The destructor wakes the thread through the eventfd and
 * joins it before closing anything.
 */
#include "bench/MidiTap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/FifoWriter.h"

// The read end has to be opened first: a non-blocking open for writing fails while a FIFO has no
// reader. O_CLOEXEC keeps programs started later from inheriting these ends.
MidiTap::MidiTap(const std::string& path, const std::string& forwardPath)
    : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
      keepOpenFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)),
      wakeFd(::eventfd(0, EFD_CLOEXEC)) {
    if (fd < 0 || keepOpenFd < 0 || wakeFd < 0) {
        throw std::runtime_error("cannot read the FIFO " + path);
    }
    if (!forwardPath.empty()) {
        forwardFd = FifoWriter::openBlocking(forwardPath);
    }
    received.reserve(1 << 16);
    // Started last, because run uses the descriptors without the lock.
    reader = std::thread(&MidiTap::run, this);
}

MidiTap::~MidiTap() {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
    reader.join();
    for (int open : {fd, keepOpenFd, forwardFd, wakeFd}) {
        if (open >= 0) {
            ::close(open);
        }
    }
}

void MidiTap::run() {
    std::uint8_t buffer[4096];
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    while (::poll(fds, 2, -1) >= 0 && fds[0].revents == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        // Stamped before forwarding and parsing, so their cost stays out of the time. Messages
        // completed by the same read share one stamp.
        const BenchClock::time_point time = BenchClock::now();
        if (forwardFd >= 0) {
            (void)!::write(forwardFd, buffer, static_cast<std::size_t>(n));
        }
        receive(buffer, static_cast<std::size_t>(n), time);
    }
}

void MidiTap::receive(const std::uint8_t* bytes, std::size_t count, BenchClock::time_point time) {
    std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < count; ++i) {
        // The status is in the lowest byte: 0x643C90 unpacks to 0x90, 0x3C, 0x64.
        if (const auto packed = parser.push(bytes[i])) {
            received.push_back({time, static_cast<std::uint8_t>(*packed),
                                static_cast<std::uint8_t>(*packed >> 8),
                                static_cast<std::uint8_t>(*packed >> 16)});
        }
    }
    arrived.notify_all();
}

std::size_t MidiTap::count() const {
    std::lock_guard<std::mutex> hold(lock);
    return received.size();
}

std::vector<MidiTap::Arrival> MidiTap::arrivals() const {
    std::lock_guard<std::mutex> hold(lock);
    return received;
}

std::optional<MidiTap::Arrival> MidiTap::waitFor(const Match& match, std::size_t from,
                                                 int timeoutMs) const {
    const auto end = BenchClock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(lock);
    // Each arrival is tested once, with the lock held, so a match must not call back into the tap.
    // One deadline covers all the waits.
    for (std::size_t next = from;; ++next) {
        while (next >= received.size()) {
            if (arrived.wait_until(hold, end) == std::cv_status::timeout) {
                return std::nullopt;
            }
        }
        if (match(received[next])) {
            return received[next];
        }
    }
}

void MidiTap::waitForQuiet(int quietMs, int timeoutMs) const {
    const auto end = BenchClock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(lock);
    // The deadline is checked only between waits: with 500 ms of quiet and a 1000 ms timeout, a
    // wait begun at 900 ms may last until 1400.
    for (std::size_t seen = received.size(); BenchClock::now() < end; seen = received.size()) {
        arrived.wait_for(hold, std::chrono::milliseconds(quietMs));
        if (received.size() == seen) {
            return;
        }
    }
}
