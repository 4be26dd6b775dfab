#include "conductor/console/MidiConfig.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "conductor/console/BatonPortRoles.h"
#include "toolkit/platform/FilePaths.h"

namespace {

const char* const kConfigPaths[] = {"c:\\kovex\\data\\midi.def", ".\\midi.def"};

constexpr int kRequiredNumbers = 3;
constexpr int kNumbers = kBatonPortRoles;

const char* firstReadable() {
    for (const char* path : kConfigPaths) {
        if (std::ifstream(platform::hostPath(path))) {
            return path;
        }
    }
    return nullptr;
}

// A whole word as a signed decimal number, as a formatted integer read takes it.
std::optional<int> asNumber(const std::string& word) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN ||
        value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// The file's numbers, the missing optional ones 0; words after the fifth number are ignored.
std::optional<std::array<int, kNumbers>> readNumbers(std::istream& in, const char* path) {
    std::array<int, kNumbers> numbers{};
    int count = 0;
    for (std::string word; count < kNumbers && in >> word; ++count) {
        const std::optional<int> number = asNumber(word);
        if (!number) {
            std::cerr << "Error: \"" << word << "\" in " << path
                      << " is not a device number; choose the MIDI ports below." << std::endl;
            return std::nullopt;
        }
        numbers[count] = *number;
    }
    if (count < kRequiredNumbers) {
        std::cerr << "Error: " << path << " holds " << count << " device number"
                  << (count == 1 ? "" : "s")
                  << " where at least three are needed; choose the MIDI ports below." << std::endl;
        return std::nullopt;
    }
    return numbers;
}

}  // namespace

bool readMidiConfig(const BatonPorts& ports) {
    const char* path = firstReadable();
    if (path == nullptr) {
        return false;
    }
    std::cout << "Midi configuration read from \"" << path << "\"" << std::endl;
    std::ifstream in(platform::hostPath(path));
    if (!in) {
        return false;
    }
    const auto numbers = readNumbers(in, path);
    if (!numbers) {
        return false;
    }
    for (const BatonPortRole* role : batonPortRoles) {
        const int device = (*numbers)[role->configPosition];
        std::cout << role->configText << device << " = " << role->deviceName(device) << std::endl;
    }
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(ports, (*numbers)[role->configPosition]);
    }
    return true;
}
