/*
 * Runs the program at KOVEX_BINARY in a pseudo-terminal and tracks the processes tied to the
 * test's folder through /proc. start() must come before program() or quit(), since kovex is null
 * until then and again after closeTerminal(). The folder path is the shared key: start() hands it
 * over as TMPDIR and working folder, and processes() searches for it, which quit() and
 * everythingEnded() rely on.
 */
#include "tests/e2e/KovexRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/TestSupport.h"

namespace e2e {

namespace {

// The process's command line, its words apart by blanks, and its working folder.
std::string describe(const std::filesystem::path& process) {
    std::ifstream file(process / "cmdline", std::ios::binary);
    std::string line;
    try {
        // The iterators read the buffer directly, so a failed read can throw here instead of just
        // setting the stream's state.
        line.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The process ended while it was read.
        return "";
    }
    std::replace(line.begin(), line.end(), '\0', ' ');
    std::error_code error;
    // When the link can't be read, the error overload gives an empty path, and only the command
    // line is left to match.
    return line + " " + std::filesystem::read_symlink(process / "cwd", error).string();
}

std::string processName(const std::filesystem::path& process) {
    std::ifstream file(process / "comm");
    std::string name;
    std::getline(file, name);
    return name;
}

}  // namespace

KovexRig::KovexRig(const std::string& folder) : folder(folder) {}

void KovexRig::start(const std::vector<std::string>& arguments,
                     const PtyProgram::Environment& changes) {
    // tput reads the size from LINES and COLUMNS, since the pseudo-terminal has none.
    PtyProgram::Environment environment{
        {"TERM", "xterm"}, {"LINES", "40"}, {"COLUMNS", "120"}, {"TMPDIR", folder}};
    for (const auto& change : changes) {
        // Replacing in place keeps each name single: a change of COLUMNS to 80 overwrites 120, and
        // of two changes with one name the later wins.
        const auto same =
            std::find_if(environment.begin(), environment.end(),
                         [&](const auto& given) { return given.first == change.first; });
        if (same == environment.end()) {
            environment.push_back(change);
        } else {
            same->second = change.second;
        }
    }
    kovex = std::make_unique<PtyProgram>(KOVEX_BINARY, environment, folder, arguments);
}

std::vector<std::string> KovexRig::processes() const {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Only all-digit entries of /proc are processes; others, such as "self", are passed over.
        if (pid.find_first_not_of("0123456789") == std::string::npos &&
            describe(entry.path()).find(folder) != std::string::npos) {
            found.push_back(pid + " " + processName(entry.path()));
        }
    }
    return found;
}

bool KovexRig::everythingEnded() const {
    return testsupport::waitFor([&] { return processes().empty(); }, 10000);
}

int KovexRig::quit() {
    kovex->type("Q");
    const int status = kovex->waitForExit(30000);
    EXPECT_TRUE(everythingEnded()) << "still running: " << testing::PrintToString(processes());
    return status;
}

std::vector<std::string> KovexRig::takeFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(takes(), error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorted, a take's .mid comes before its .png.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> KovexRig::hymn() {
    // At 480 ticks a quarter, each note sounds an eighth (240 ticks, 0x81 0x70) and rests one.
    std::vector<std::uint8_t> track{0x00, 0xC0, 19, 0x00, 0x90, 60, 100};
    for (std::uint8_t key = 60; key < 68; ++key) {
        // 0x81 0x70 is 1 * 128 + 112 = 240 ticks.
        track.insert(track.end(), {0x81, 0x70, 0x80, key, 0});
        // Key 67 is the eighth and last note; without this check a key 68 would be struck and
        // never released.
        if (key < 67) {
            track.insert(track.end(), {0x81, 0x70, 0x90, std::uint8_t(key + 1), 100});
        }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return testsupport::midiFileBytes(0, 480, {track});
}

}  // namespace e2e
