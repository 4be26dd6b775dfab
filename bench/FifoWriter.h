#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchClock.h"

// Writes MIDI bytes into a FIFO that a program reads. Writes block while the FIFO is full, so
// nothing is lost on the way in: every message a program misses, it misses itself.
class FifoWriter {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Waits (a few seconds at most) for the reader to open its end.
    explicit FifoWriter(const std::string& path);
    ~FifoWriter();
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    // The moment just before the bytes went into the FIFO: no reader can have them earlier, so
    // a latency counted from it is never below zero, however the write is held up.
    BenchClock::time_point write(const Bytes& bytes);
    // Sends the messages one after another at the byte rate, each as soon as it is due; the
    // moment each one was written.
    std::vector<BenchClock::time_point> sendPaced(const std::vector<Bytes>& messages,
                                                  double bytesPerSecond);

    // A blocking write descriptor for the FIFO, once its reader is there.
    static int openBlocking(const std::string& path);

  private:
    int fd;
};
