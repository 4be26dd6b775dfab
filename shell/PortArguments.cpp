/*
 * Collects the devices that options name for a program's ports, then resolves them together. Ports
 * are declared first, as options refer to them by index; parsing the line stores only texts,
 * resolve() turns these into device numbers, and the later queries read those.
 */
#include "shell/PortArguments.h"

#include <iostream>
#include <utility>

#include "shell/DeviceOptions.h"

namespace {

constexpr const char* kNone = "none";

// The mapper is output device 0.
int outputDevice(int device) {
    return device == platform::kMidiMapper ? 0 : device;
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
    // The stored function keeps this object's address, so the object must still exist when the
    // line is parsed.
    line.value(name, "DEV", help, [this, name, named](const std::string& text) {
        for (const int index : named) {
            Port& port = ports[index];
            // With --baton naming two ports and --baton-in one, 1 <= 2 replaces the wider option,
            // while 2 <= 1 fails in the other order. On a tie the later one wins.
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
        // A port given as none keeps kNoDevice, yet still counts in given().
        if (port.option.empty() || port.text == kNone) {
            continue;
        }
        const std::optional<int> device =
            resolveDevice(line.programName(), port.option, port.text, port.input);
        if (!device) {
            return false;
        }
        port.device = *device;
    }
    return true;
}

std::string PortArguments::optionTaking(int device) const {
    for (const Port& port : ports) {
        // Closed ports are passed over before the comparison; the mapper and device 0 compare
        // equal, so either finds a port set to the other.
        if (!port.input && port.device != platform::kNoDevice &&
            outputDevice(port.device) == outputDevice(device)) {
            return port.option;
        }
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
