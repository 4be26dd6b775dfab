/*
 * Holds the test helpers that need no system calls of their own: reading and writing files,
 * building MIDI files in memory and polling. waitFor() is the base for tests that watch another
 * process or thread, and midiFileBytes() gives the MIDI tests their input.
 */
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace testsupport {

TempDir::~TempDir() {
    // With an error_code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> midiFileBytes(int format, int division,
                                        const std::vector<std::vector<std::uint8_t>>& tracks) {
    auto bigEndian = [](std::vector<std::uint8_t>& out, std::size_t value, int bytes) {
        // Highest byte first: 480 in two bytes gives 0x01 at shift 8, then 0xE0 at shift 0.
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    bigEndian(bytes, static_cast<std::size_t>(format), 2);
    bigEndian(bytes, tracks.size(), 2);
    bigEndian(bytes, static_cast<std::size_t>(division), 2);
    for (const std::vector<std::uint8_t>& track : tracks) {
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
        // The length is the track's real size and its content goes in unchecked, so a test can
        // pass malformed events.
        bigEndian(bytes, track.size(), 4);
        bytes.insert(bytes.end(), track.begin(), track.end());
    }
    return bytes;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string streamDevices(std::initializer_list<std::pair<std::string, std::string>> devices) {
    std::string list;
    for (const auto& [name, path] : devices) {
        list += (list.empty() ? "" : ";") + name + "=" + path;
    }
    return list;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Asked once more, because the condition may have come true between the last check and
            // the deadline.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
