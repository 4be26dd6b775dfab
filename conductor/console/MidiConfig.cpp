#include "conductor/console/MidiConfig.h"

#include <array>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "conductor/console/BatonPortRoles.h"
#include "shell/DeviceOptions.h"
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

void reportUnusable(const std::string& problem) {
    std::cerr << "Error: " << problem << "; choose the MIDI ports below." << std::endl;
}

// The one device of the direction whose name is the text, else the one whose name holds it.
std::optional<int> deviceNamed(const std::string& text, bool input, const char* path) {
    const NamedDevice named = findNamedDevice(text, input);
    if (named.fits == 1) {
        return named.device;
    }
    reportUnusable("\"" + text + "\" in " + path +
                   (named.fits == 0 ? " names no MIDI " : " fits more than one MIDI ") +
                   (input ? "input" : "output") + " device");
    return std::nullopt;
}

// The next device of the file: a device name in double quotes, or a number as a formatted
// integer read takes it, ending at the first character that is no digit, where the next
// read starts.
std::optional<int> readDevice(std::istream& in, bool input, const char* path) {
    if (in.peek() == '"') {
        in.get();
        // A name ends on its line.
        std::string name;
        int c;
        while ((c = in.get()) != '"' && c != '\n' && c != std::istream::traits_type::eof()) {
            name += static_cast<char>(c);
        }
        if (c != '"') {
            reportUnusable(std::string("a device name in ") + path +
                           " has no closing double quote: \"" + name);
            return std::nullopt;
        }
        return deviceNamed(name, input, path);
    }
    const std::istream::pos_type start = in.tellg();
    int number = 0;
    if (in >> number) {
        return number;
    }
    in.clear();
    in.seekg(start);
    std::string word;
    in >> word;
    reportUnusable("\"" + word + "\" in " + path + " is not a device number");
    return std::nullopt;
}

bool inputAt(int position) {
    for (const BatonPortRole* role : batonPortRoles) {
        if (role->configPosition == position) {
            return role->input();
        }
    }
    return false;
}

// The file's devices, the missing optional ones 0; what follows the fifth is ignored.
std::optional<std::array<int, kNumbers>> readNumbers(std::istream& in, const char* path) {
    std::array<int, kNumbers> numbers{};
    int count = 0;
    for (; count < kNumbers && (in >> std::ws).peek() != std::istream::traits_type::eof();
         ++count) {
        const std::optional<int> device = readDevice(in, inputAt(count), path);
        if (!device) {
            return std::nullopt;
        }
        numbers[count] = *device;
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
        printPortDevice(role->label, (*numbers)[role->configPosition], role->input());
    }
    for (const BatonPortRole* role : batonPortRoles) {
        role->assign(ports, (*numbers)[role->configPosition]);
    }
    return true;
}
