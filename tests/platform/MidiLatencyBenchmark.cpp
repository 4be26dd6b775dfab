// How long a byte takes from a stream device to the input callback: a FIFO, and a regular file
// that grows. Run by hand (build target platform_latency_benchmark); it prints the median and
// the worst of a few hundred rounds, in microseconds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/MidiPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 300;

std::atomic<Clock::rep> arrived{0};

void stampArrival(void*, std::uint32_t, std::uint32_t) {
    arrived = Clock::now().time_since_epoch().count();
}

void measure(const char* label, int device, const std::string& path) {
    platform::MidiInHandle handle = nullptr;
    if (platform::midiInOpen(&handle, device, &stampArrival, nullptr) != 0 ||
        platform::midiInStart(handle) != 0) {
        std::printf("%s: could not open %s\n", label, path.c_str());
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    std::vector<double> latencies;
    for (int round = 0; round < kRounds; ++round) {
        arrived = 0;
        const std::uint8_t clock = 0xF8;
        const Clock::time_point sent = Clock::now();
        (void)!::write(fd, &clock, 1);
        while (arrived == 0) {
        }
        const Clock::time_point got{Clock::duration(arrived.load())};
        latencies.push_back(std::chrono::duration<double, std::micro>(got - sent).count());
    }
    ::close(fd);
    platform::midiInClose(handle);
    std::sort(latencies.begin(), latencies.end());
    std::printf("%-5s median %8.1f us   worst %8.1f us\n", label, latencies[kRounds / 2],
                latencies.back());
}

}  // namespace

int main() {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo");
    const std::string file = dir.file("file");
    testsupport::makeFifo(fifo);
    testsupport::writeBytes(file, {});
    testsupport::ScopedEnv api("KOVEX_MIDI_API", "none");
    testsupport::ScopedEnv in("KOVEX_MIDI_IN",
                              testsupport::streamDevices({{"fifo", fifo}, {"file", file}}));
    measure("fifo", 0, fifo);
    measure("file", 1, file);
    return 0;
}
