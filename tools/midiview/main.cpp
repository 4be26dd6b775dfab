// midiview: shows, as they arrive, the MIDI messages written to a FIFO or a raw MIDI device,
// so that what a program sends to its synthesizer can be watched without one; and shows the
// events of a Standard MIDI File, a recording or a converted score, at their times.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <vector>

#include "MessageText.h"
#include "shell/CommandLine.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"
#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MidiByteParser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void show(const std::string& text, double seconds) {
    std::cout << std::fixed << std::setprecision(3) << std::setw(8) << seconds << "  " << text
              << std::endl;
}

// Whether PATH is a regular file that starts as a Standard MIDI File does; a FIFO, a device
// or any other file is read as a stream of bytes.
bool startsAsMidiFile(const std::string& path) {
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        return false;
    }
    std::uint8_t start[4] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(start), sizeof start);
    return MidiFile::looksLikeMidiFile(start, static_cast<std::size_t>(in.gcount()));
}

std::string countOf(std::size_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Every event of every track in the order they sound, each at its time through the file's
// tempo changes; events at the same tick keep the order of their tracks.
int showFile(const std::string& path) {
    Bytes bytes;
    if (const std::string wrong = platform::readWholeFile(path, bytes); !wrong.empty()) {
        std::cerr << "midiview: " << path << ": " << wrong << '\n';
        return 1;
    }
    MidiFile file;
    if (!file.read(bytes.data(), bytes.size())) {
        std::cerr << "midiview: " << path << ": " << file.getError() << '\n';
        return 1;
    }
    std::cout << "Reading " << path << ": a Standard MIDI File, format " << file.getFormat() << ", "
              << countOf(file.getTracks().size(), "track") << std::endl;
    std::vector<const MidiFile::Event*> events;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            events.push_back(&event);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto* a, const auto* b) { return a->tick < b->tick; });
    const MidiTempoMap tempoMap(file);
    // A key signature on any track names the notes of every track from its time on.
    Spelling spelling = Spelling::Sharps;
    for (const MidiFile::Event* event : events) {
        spelling = spellingSet(file, *event).value_or(spelling);
        show(eventText(file, *event, spelling), tempoMap.milliseconds(event->tick) / 1000.0);
    }
    return 0;
}

int watchStream(const char* path) {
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
                show(messageText(platform::ShortMessage::fromPacked(*message)),
                     secondsSince(start));
            }
        }
    }
    return 0;
}

const CommandLine::About kAbout{
    "[OPTION]... PATH",
    "Shows the MIDI messages written to PATH (a FIFO or a raw MIDI device) as they arrive, one\n"
    "a line: the seconds since the start and the message in words. It runs until interrupted.\n"
    "When PATH is a Standard MIDI File (a recording, a converted score), it shows every event\n"
    "of the file in the order they sound, at its time from the start of the file (markers,\n"
    "tempo and time signatures too), and ends. Any other file is read as a stream.",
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
                     "device), or the events of a MIDI file.\n";
        return 1;
    }
    const std::string& path = line.operands()[0];
    if (startsAsMidiFile(path)) {
        return showFile(path);
    }
    return watchStream(path.c_str());
}
