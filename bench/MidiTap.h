#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClock.h"
#include "toolkit/platform/MidiByteParser.h"

// Reads a FIFO that a program writes MIDI to, and stamps every message the moment its last
// byte is readable. It can also pass every byte on to another FIFO unchanged, standing between
// two programs to see when each message went by.
class MidiTap {
  public:
    struct Arrival {
        BenchClock::time_point time;
        std::uint8_t status;
        std::uint8_t data1;
        std::uint8_t data2;
    };
    using Match = std::function<bool(const Arrival&)>;

    // The FIFO is open for reading when the constructor returns, so a writer can open it.
    explicit MidiTap(const std::string& path, const std::string& forwardPath = "");
    ~MidiTap();
    MidiTap(const MidiTap&) = delete;
    MidiTap& operator=(const MidiTap&) = delete;

    std::size_t count() const;
    std::vector<Arrival> arrivals() const;
    // The first arrival from index `from` on that matches, waiting for it up to the timeout.
    std::optional<Arrival> waitFor(const Match& match, std::size_t from, int timeoutMs) const;
    // Waits until no message has arrived for quietMs, or the timeout has passed.
    void waitForQuiet(int quietMs, int timeoutMs) const;

  private:
    void run();
    void receive(const std::uint8_t* bytes, std::size_t count, BenchClock::time_point time);

    int fd = -1;
    int keepOpenFd = -1;  // our own writer, so a program closing its end is no end of file
    int forwardFd = -1;
    int wakeFd = -1;
    platform::MidiByteParser parser;  // the reading thread's own
    mutable std::mutex lock;
    mutable std::condition_variable arrived;
    std::vector<Arrival> received;
    std::thread reader;
};
