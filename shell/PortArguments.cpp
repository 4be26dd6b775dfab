/*
 * Notes what the options say of each port while the line is read, and looks for the devices only
 * afterwards. A program declares its ports, adds options by the indexes it got back, parses the
 * line and calls resolve; before that, device reports each port as closed. The first text that
 * find cannot use stops the search.
 */
#include "shell/PortArguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "shell/DeviceOptions.h"

namespace {

constexpr const char* kNone = "none";

// The text is a whole decimal number, as a device number is typed.
bool wholeNumber(const std::string& text, int& number) {
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for its own.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The number must fill the text: "2" passes, while "2x" does not and is then looked up as a
    // name.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

}  // namespace

PortArguments::PortArguments(CommandLine& line) : line(line) {}

int PortArguments::port(std::string label, bool input) {
    Port declared;
    declared.label = std::move(label);
    declared.input = input;
    ports.push_back(std::move(declared));
    return static_cast<int>(ports.size()) - 1;
}

void PortArguments::option(const std::string& name, const std::vector<int>& named,
                           const std::string& help) {
    // The list of indexes is copied, but the object itself is captured by pointer, so it must
    // still exist when the line is parsed.
    line.value(name, "DEV", help, [this, name, named](const std::string& text) {
        for (const int index : named) {
            Port& port = ports[index];
            // If one option names two ports and another just one of them, 1 <= 2 lets the narrower
            // replace the wider, and 2 <= 1 fails the other way round. At equal reach the later
            // one wins.
            if (port.option.empty() || named.size() <= port.reach) {
                port.option = name;
                port.text = text;
                port.reach = named.size();
            }
        }
        return true;
    });
}

bool PortArguments::given() const {
    for (const Port& port : ports) {
        if (!port.option.empty()) {
            return true;
        }
    }
    return false;
}

bool PortArguments::resolve() {
    for (Port& port : ports) {
        if (port.option.empty()) {
            continue;
        }
        const std::string problem = find(port);
        if (!problem.empty()) {
            std::cerr << line.programName() << ": " << port.option << " \"" << port.text << "\" "
                      << problem << "; the devices are:" << std::endl;
            printDeviceList(std::cerr);
            return false;
        }
    }
    return true;
}

std::string PortArguments::find(Port& port) {
    const std::string direction = port.input ? "input" : "output";
    int number = 0;
    // Tested before the names, so this word closes the port even if a device is called that.
    if (port.text == kNone) {
        port.device = platform::kNoDevice;
    } else if (wholeNumber(port.text, number)) {
        // With three devices, an input may be 0 to 2 and an output -1 to 2.
        const int lowest = port.input ? 0 : platform::kMidiMapper;
        const int count = port.input ? platform::midiInGetNumDevs() : platform::midiOutGetNumDevs();
        if (number < lowest || number >= count) {
            return "is the number of no MIDI " + direction + " device";
        }
        port.device = number;
    } else {
        const NamedDevice named = findNamedDevice(port.text, port.input);
        if (named.fits != 1) {
            return (named.fits == 0 ? "fits no MIDI " : "fits more than one MIDI ") + direction +
                   " device";
        }
        port.device = named.device;
    }
    return "";
}

int PortArguments::device(int port) const {
    return ports[port].device;
}

void PortArguments::printPorts() const {
    for (const Port& port : ports) {
        if (port.device == platform::kNoDevice) {
            std::cout << port.label << " left closed" << std::endl;
        } else {
            printPortDevice(port.label, port.device, port.input);
        }
    }
}
