// midiview: shows, as they arrive, the MIDI messages written to a FIFO or a raw MIDI device,
// so that what a program sends to its synthesizer can be watched without one.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "MessageText.h"
#include "toolkit/platform/MidiByteParser.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void show(const platform::ShortMessage& message, double seconds) {
    std::printf("%8.3f  %s\n", seconds, messageText(message).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "Usage: %s PATH\n  Shows the MIDI messages written to PATH "
                     "(a FIFO or a raw MIDI device).\n",
                     argv[0]);
        return argc == 2 ? 0 : 1;
    }
    // Read and write, so that a writer closing and opening again is not an end.
    const int fd = ::open(argv[1], O_RDWR);
    if (fd < 0) {
        std::fprintf(stderr, "midiview: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("Watching %s\n", argv[1]);
    std::fflush(stdout);
    platform::MidiByteParser parser;
    const auto start = std::chrono::steady_clock::now();
    unsigned char bytes[256];
    for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (const auto message = parser.push(bytes[i])) {
                show(platform::ShortMessage::fromPacked(*message), secondsSince(start));
            }
        }
    }
    return 0;
}
