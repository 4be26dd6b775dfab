// midiview: shows, as they arrive, the MIDI messages written to a FIFO or a raw MIDI device,
// so that what a program sends to its synthesizer can be watched without one.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "MessageText.h"
#include "shell/CommandLine.h"
#include "toolkit/platform/MidiByteParser.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void show(const platform::ShortMessage& message, double seconds) {
    std::printf("%8.3f  %s\n", seconds, messageText(message).c_str());
    std::fflush(stdout);
}

const CommandLine::About kAbout{
    "[OPTION]... PATH",
    "Shows the MIDI messages written to PATH (a FIFO or a raw MIDI device) as they arrive, one\n"
    "a line: the seconds since the start and the message in words. It runs until interrupted.",
    {{"Files", "  It reads PATH only.\n"}}};

}  // namespace

int main(int argc, char** argv) {
    CommandLine line("midiview", kAbout);
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return *status;
    }
    if (line.operands().size() != 1) {
        std::fprintf(stderr,
                     "Usage: %s PATH\n  Shows the MIDI messages written to PATH "
                     "(a FIFO or a raw MIDI device).\n",
                     argv[0]);
        return 1;
    }
    const char* path = line.operands()[0].c_str();
    // Read and write, so that a writer closing and opening again is not an end.
    const int fd = ::open(path, O_RDWR);
    if (fd < 0) {
        std::fprintf(stderr, "midiview: cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    std::printf("Watching %s\n", path);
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
