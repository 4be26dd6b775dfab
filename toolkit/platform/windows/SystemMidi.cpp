#include "toolkit/platform/SystemMidi.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/platform/windows/WinMmInput.h"
#include "toolkit/platform/windows/WinMmOutput.h"

namespace platform {

enum class SystemMidi::Service { None, WinMm };

// The system's functions carry the names of the layer's own services (platform::midiOutOpen and
// the rest), so every call to them says :: to reach the system's.

namespace {

std::string utf8(const WCHAR* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    return converted;
}

// The devices' names in the system's order. Two devices of one make share a name; the later
// ones get " 2", " 3" and so on, so that every name picks one device.
template <class Caps, class GetCount, class GetCaps>
std::vector<std::string> deviceNames(GetCount count, GetCaps caps) {
    std::vector<std::string> names;
    const UINT devices = count();
    for (UINT device = 0; device < devices; ++device) {
        Caps capabilities{};
        std::string name = caps(device, &capabilities, sizeof capabilities) == MMSYSERR_NOERROR
                               ? utf8(capabilities.szPname)
                               : "";
        const std::string base = name;
        for (int copy = 2; std::find(names.begin(), names.end(), name) != names.end(); ++copy) {
            name = base + " " + std::to_string(copy);
        }
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> inputDevices() {
    return deviceNames<MIDIINCAPSW>(::midiInGetNumDevs, ::midiInGetDevCapsW);
}

std::vector<std::string> outputDevices() {
    return deviceNames<MIDIOUTCAPSW>(::midiOutGetNumDevs, ::midiOutGetDevCapsW);
}

// The device's number now; -1 when no device has the name any more.
int numberOf(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

const char* midiEnvironmentHelp() {
    return "  KOVEX_MIDI_IN        input devices on raw MIDI byte streams, numbered first:\n"
           "                       \"name=path;name=path\" (files, named pipes \\\\.\\pipe\\NAME,\n"
           "                       serial lines)\n"
           "  KOVEX_MIDI_OUT       output devices likewise\n"
           "  KOVEX_MIDI_API       the system's MIDI service after them: winmm (unset) or none\n";
}

const char* midiServiceRemedy() {
    return "connect a MIDI device";
}

SystemMidi SystemMidi::fromEnvironment() {
    const char* requested = std::getenv("KOVEX_MIDI_API");
    const std::string name = requested != nullptr ? requested : "";
    return SystemMidi(name.empty() || name == "winmm" ? Service::WinMm : Service::None);
}

std::string SystemMidi::serviceName() const {
    return service == Service::WinMm ? "WinMM" : "";
}

std::vector<std::string> SystemMidi::inputNames() const {
    return service == Service::WinMm ? inputDevices() : std::vector<std::string>{};
}

std::vector<std::string> SystemMidi::outputNames() const {
    return service == Service::WinMm ? outputDevices() : std::vector<std::string>{};
}

std::unique_ptr<MidiInputSource> SystemMidi::openInput(const std::string& name) const {
    const int number = numberOf(inputNames(), name);
    return number >= 0 ? WinMmInput::open(static_cast<UINT>(number)) : nullptr;
}

std::unique_ptr<MidiOutputSink> SystemMidi::openOutput(const std::string& name) const {
    const int number = numberOf(outputNames(), name);
    return number >= 0 ? WinMmOutput::open(static_cast<UINT>(number)) : nullptr;
}

}  // namespace platform
