// midiview: shows, as they arrive, the MIDI messages written to a FIFO or a raw MIDI device,
// so that what a program sends to its synthesizer can be watched without one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>

#include "MessageText.h"
#include "shell/CommandLine.h"
#include "toolkit/platform/MidiByteParser.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void show(const platform::ShortMessage& message, double seconds) {
    std::cout << std::fixed << std::setprecision(3) << std::setw(8) << seconds << "  "
              << messageText(message) << std::endl;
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
        std::cerr << "Usage: " << argv[0]
                  << " PATH\n  Shows the MIDI messages written to PATH (a FIFO or a raw MIDI "
                     "device).\n";
        return 1;
    }
    const char* path = line.operands()[0].c_str();
    // Read and write, so that a writer closing and opening again is not an end.
    const int fd = ::open(path, O_RDWR);
    if (fd < 0) {
        std::cerr << "midiview: cannot open " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    std::cout << "Watching " << path << std::endl;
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
