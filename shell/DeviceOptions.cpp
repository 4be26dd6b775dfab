/*
 * Turns the text an option gives into a device number of one direction, and prints the device
 * list, device names and hints from what the platform layer reports. resolveDevice hands the text
 * to findDevice, which tries it as a number and otherwise as a name through findNamedDevice; a
 * refusal comes back as the end of a sentence that resolveDevice completes and follows with the
 * list. readDeviceCommandLine wraps the parsing of the line and must run before the program reads
 * its operands.
 */
#include "shell/DeviceOptions.h"

#include <iostream>
#include <vector>

#include "toolkit/platform/MidiPlatform.h"

namespace {

void printDevices(std::ostream& out, const char* heading,
                  const std::vector<platform::MidiDeviceEntry>& devices) {
    out << heading << "\n";
    if (devices.empty()) {
        out << "  none\n";
    }
    for (std::size_t device = 0; device < devices.size(); ++device) {
        out << "  " << device << " = " << devices[device].name << " (" << devices[device].kind
            << ")\n";
    }
}

// What is wrong with the text as a device of the direction; empty when device is set.
std::string findDevice(const std::string& text, bool input, int& device) {
    const std::string direction = input ? "input" : "output";
    // Text that reads as a whole number is never tried as a name. The range is checked on the
    // double, before the cast, since casting a value too large for int is undefined. With two
    // outputs, 1 passes and 2 is refused; the mapper's number passes for outputs alone.
    if (const std::optional<double> number = CommandLine::number(text, true)) {
        const int lowest = input ? 0 : platform::kMidiMapper;
        const int count = input ? platform::midiInGetNumDevs() : platform::midiOutGetNumDevs();
        if (*number < lowest || *number >= count) {
            return "is the number of no MIDI " + direction + " device";
        }
        device = static_cast<int>(*number);
        return "";
    }
    const NamedDevice named = findNamedDevice(text, input);
    if (named.fits != 1) {
        return (named.fits == 0 ? "fits no MIDI " : "fits more than one MIDI ") + direction +
               " device";
    }
    device = named.device;
    return "";
}

}  // namespace

std::optional<int> readDeviceCommandLine(CommandLine& line, int argc, char** argv,
                                         bool takesOperands) {
    bool listDevices = false;
    // The function stored in the line refers to this local, so the line must not be parsed again
    // once this call has returned.
    line.flag("--list-devices", "list the MIDI devices, numbered as the port dialogs number them",
              [&] { listDevices = true; });
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    // Checked before the list is printed, so --list-devices beside an unwanted operand ends with
    // the usage error and no list.
    if (!takesOperands && !line.operands().empty()) {
        return line.usageError("unexpected argument " + line.operands().front());
    }
    if (listDevices) {
        printDeviceList();
        return 0;
    }
    return std::nullopt;
}

void printDeviceList(std::ostream& out) {
    printDevices(out, "MIDI input devices:", platform::midiInList());
    const std::vector<platform::MidiDeviceEntry> outputs = platform::midiOutList();
    printDevices(out, "MIDI output devices:", outputs);
    // Without outputs there is no device 0 for -1 to stand for, so the line is left out.
    if (!outputs.empty()) {
        out << "  -1 = the default output, device 0\n";
    }
    out << std::flush;
}

NamedDevice findNamedDevice(const std::string& text, bool input) {
    NamedDevice found{-1, 0};
    found.device = input ? platform::midiInFindNamed(text, &found.fits)
                         : platform::midiOutFindNamed(text, &found.fits);
    return found;
}

std::optional<int> resolveDevice(const std::string& program, const std::string& option,
                                 const std::string& text, bool input) {
    int device = platform::kNoDevice;
    const std::string problem = findDevice(text, input, device);
    if (problem.empty()) {
        return device;
    }
    // Everything goes to the error stream, the list included, which keeps standard output free of
    // it.
    std::cerr << program << ": " << option << " \"" << text << "\" " << problem
              << "; the devices are:" << std::endl;
    printDeviceList(std::cerr);
    return std::nullopt;
}

std::string deviceName(int device, bool input) {
    // Answered here without asking the system; for an input the same number goes through the
    // ordinary name lookup.
    if (!input && device == platform::kMidiMapper) {
        return "MIDI mapper";
    }
    const std::string name =
        input ? platform::midiInGetName(device) : platform::midiOutGetName(device);
    return name.empty() ? "(no such device)" : name;
}

void printNoDeviceHint(const std::string& program) {
    const bool noInput = platform::midiInGetNumDevs() == 0;
    const bool noOutput = platform::midiOutGetNumDevs() == 0;
    if (!noInput && !noOutput) {
        return;
    }
    // At least one direction is missing here, so the last branch of each choice means that outputs
    // alone are missing.
    const char* what = noInput && noOutput ? "input or output" : noInput ? "input" : "output";
    const char* variables = noInput && noOutput ? "KOVEX_MIDI_IN and KOVEX_MIDI_OUT"
                            : noInput           ? "KOVEX_MIDI_IN"
                                                : "KOVEX_MIDI_OUT";
    std::cerr << "No MIDI " << what << " device found: name raw MIDI paths in " << variables
              << " (\"name=path;...\"), or " << platform::midiServiceRemedy() << "; '" << program
              << " --list-devices' shows what is found." << std::endl;
}

void printPortDevice(const std::string& label, int device, bool input) {
    std::cout << label << " set to device " << device << " = " << deviceName(device, input)
              << std::endl;
}
