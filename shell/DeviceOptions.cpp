#include "shell/DeviceOptions.h"

#include <iostream>
#include <vector>

#include "toolkit/platform/MidiPlatform.h"

namespace {

void printDevices(const char* heading, const std::vector<platform::MidiDeviceEntry>& devices) {
    std::cout << heading << "\n";
    if (devices.empty()) {
        std::cout << "  none\n";
    }
    for (std::size_t device = 0; device < devices.size(); ++device) {
        std::cout << "  " << device << " = " << devices[device].name << " (" << devices[device].kind
                  << ")\n";
    }
}

}  // namespace

std::optional<int> readDeviceCommandLine(CommandLine& line, int argc, char** argv,
                                         bool takesOperands) {
    bool listDevices = false;
    line.flag("--list-devices", "list the MIDI devices, numbered as the port dialogs number them",
              [&] { listDevices = true; });
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    if (!takesOperands && !line.operands().empty()) {
        return line.usageError("unexpected argument " + line.operands().front());
    }
    if (listDevices) {
        printDeviceList();
        return 0;
    }
    return std::nullopt;
}

void printDeviceList() {
    printDevices("MIDI input devices:", platform::midiInList());
    const std::vector<platform::MidiDeviceEntry> outputs = platform::midiOutList();
    printDevices("MIDI output devices:", outputs);
    if (!outputs.empty()) {
        std::cout << "  -1 = the default output, device 0\n";
    }
    std::cout << std::flush;
}

void printNoDeviceHint(const std::string& program) {
    const bool noInput = platform::midiInGetNumDevs() == 0;
    const bool noOutput = platform::midiOutGetNumDevs() == 0;
    if (!noInput && !noOutput) {
        return;
    }
    const char* what = noInput && noOutput ? "input or output" : noInput ? "input" : "output";
    const char* variables = noInput && noOutput ? "KOVEX_MIDI_IN and KOVEX_MIDI_OUT"
                            : noInput           ? "KOVEX_MIDI_IN"
                                                : "KOVEX_MIDI_OUT";
    std::cerr << "No MIDI " << what << " device found: name raw MIDI paths in " << variables
              << " (\"name=path;...\"), or " << platform::midiServiceRemedy() << "; '" << program
              << " --list-devices' shows what is found." << std::endl;
}
