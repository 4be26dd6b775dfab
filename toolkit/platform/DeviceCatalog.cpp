/*
 * Builds a numbered device list for one direction and opens its entries. Stream devices parsed
 * from an environment variable come first, so system ports are numbered after them. An empty path
 * marks a system port, and that alone decides whether an open goes to the system service or to a
 * stream. The list is a snapshot taken at construction: a number holds for that catalog, not for a
 * later one.
 */
#include "toolkit/platform/DeviceCatalog.h"

#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

std::vector<DeviceCatalog::Device> streamDevices(const char* variable) {
    std::vector<DeviceCatalog::Device> devices;
    const char* value = std::getenv(variable);
    std::istringstream entries(value != nullptr ? value : "");
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // The first "=" splits the entry, so a path may itself contain "="; without one, substr(0,
        // npos) takes the whole entry as name.
        const std::size_t equals = entry.find('=');
        std::string name = entry.substr(0, equals);
        std::string path = equals == std::string::npos ? name : entry.substr(equals + 1);
        // "=path", "path=" and "path" all name the device by its path.
        if (path.empty()) {
            path = name;
        }
        if (name.empty()) {
            name = path;
        }
        // Blank entries, as between two semicolons, are skipped and use up no number.
        if (!path.empty()) {
            devices.push_back({name, path});
        }
    }
    return devices;
}

}  // namespace

DeviceCatalog DeviceCatalog::inputs() {
    const SystemMidi system = SystemMidi::fromEnvironment();
    return DeviceCatalog("KOVEX_MIDI_IN", system.inputNames(), system);
}

DeviceCatalog DeviceCatalog::outputs() {
    const SystemMidi system = SystemMidi::fromEnvironment();
    return DeviceCatalog("KOVEX_MIDI_OUT", system.outputNames(), system);
}

DeviceCatalog::DeviceCatalog(const char* variable, const std::vector<std::string>& systemNames,
                             SystemMidi system)
    : system(system), devices(streamDevices(variable)) {
    for (const std::string& name : systemNames) {
        devices.push_back({name, ""});
    }
}

// The pointer leads into this catalog's own list, so it must not outlive the catalog.
const DeviceCatalog::Device* DeviceCatalog::find(int number) const {
    return number >= 0 && number < count() ? &devices[number] : nullptr;
}

std::string DeviceCatalog::name(int number) const {
    const Device* device = find(number);
    return device != nullptr ? device->name : "";
}

std::string DeviceCatalog::kind(int number) const {
    const Device* device = find(number);
    if (device == nullptr) {
        return "";
    }
    return device->path.empty() ? system.serviceName() : "stream " + device->path;
}

// With devices "Synth" and "Synth 2", the text "Synth" gives number 0 and one fit, though both
// names hold it; "Syn" gives -1 and two fits.
DeviceCatalog::NameMatch DeviceCatalog::findNamed(const std::string& text) const {
    NameMatch exact;
    NameMatch partial;
    for (int number = 0; number < count(); ++number) {
        const std::string& name = devices[number].name;
        NameMatch& match = name == text ? exact : partial;
        if (name == text || name.find(text) != std::string::npos) {
            // A second fit withdraws the number, and later ones keep it at -1.
            match.number = match.fits == 0 ? number : -1;
            ++match.fits;
        }
    }
    return exact.fits > 0 ? exact : partial;
}

std::unique_ptr<MidiInputSource> DeviceCatalog::openInput(const Device& device) const {
    if (device.path.empty()) {
        return system.openInput(device.name);
    }
    return openStreamInput(device.path);
}

std::unique_ptr<MidiOutputSink> DeviceCatalog::openOutput(const Device& device) const {
    if (device.path.empty()) {
        return system.openOutput(device.name);
    }
    return openStreamOutput(device.path);
}

}  // namespace platform
