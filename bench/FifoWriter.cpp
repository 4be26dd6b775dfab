/*
 * Feeds bytes to a program through a FIFO and notes when each write began. Construction waits for
 * a reader and then holds a blocking descriptor until destruction. Paced sending goes through the
 * single write, so both give the same kind of time stamp.
 */
#include "bench/FifoWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

int FifoWriter::openBlocking(const std::string& path) {
    for (int tries = 0; tries < 500; ++tries) {
        // A nonblocking open for writing fails while no reader exists, which allows 500 tries 10
        // ms apart, about 5 s.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        ::usleep(10000);
    }
    throw std::runtime_error("nobody reads the FIFO " + path);
}

FifoWriter::FifoWriter(const std::string& path) : fd(openBlocking(path)) {}

FifoWriter::~FifoWriter() {
    ::close(fd);
}

BenchClock::time_point FifoWriter::write(const Bytes& bytes) {
    const BenchClock::time_point sent = BenchClock::now();
    (void)!::write(fd, bytes.data(), bytes.size());
    return sent;
}

std::vector<BenchClock::time_point> FifoWriter::sendPaced(const std::vector<Bytes>& messages,
                                                          double bytesPerSecond) {
    std::vector<BenchClock::time_point> written;
    written.reserve(messages.size());
    const BenchClock::time_point start = BenchClock::now();
    double bytesSent = 0;
    for (const Bytes& message : messages) {
        // Due times count from the start, so delays don't add up: at 3000 bytes a second, 3-byte
        // messages fall due at 0, 1 and 2 ms.
        const auto due = start + std::chrono::duration_cast<BenchClock::duration>(
                                     std::chrono::duration<double>(bytesSent / bytesPerSecond));
        std::this_thread::sleep_until(due);
        written.push_back(write(message));
        bytesSent += static_cast<double>(message.size());
    }
    return written;
}
