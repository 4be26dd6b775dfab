/*
 * Asks for a device of one direction until the answer can be used. The choose method lists the
 * devices that can be had, trying each by opening and closing it, then repeats the prompt until
 * the number typed is a listed one or the output mapper. With nothing to list it returns at once;
 * if the input ends or a signal comes while it waits, the program itself ends.
 */
#include "shell/PortDialog.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "shell/DeviceOptions.h"
#include "shell/KeyRouting.h"

namespace {

// Below every range, so the prompt comes at least once.
constexpr int kNoChoice = -100;

}  // namespace

PortDialog::PortDialog(Direction direction, std::string header, int held)
    : direction(direction), header(std::move(header)), held(held) {}

int PortDialog::deviceCount() const {
    return direction == Direction::Input ? platform::midiInGetNumDevs()
                                         : platform::midiOutGetNumDevs();
}

int PortDialog::choose(platform::Console& console) const {
    const int count = deviceCount();
    std::cout << header << std::endl;
    const std::vector<int> listed = listDevices(count);
    // Asking with nothing to offer would ask for ever.
    if (listed.empty()) {
        // A count of 0 means there are no devices; otherwise they exist but none could be opened.
        std::cout << (count == 0 ? "No MIDI " : "Every MIDI ") << directionName()
                  << (count == 0 ? " device is present" : " device is in use")
                  << ": this port stays closed." << std::endl;
        return platform::kNoDevice;
    }
    for (;;) {
        std::cout << "Type port number choice here: " << std::flush;
        const int choice = readChoice(console);
        if (accepted(choice, listed)) {
            return choice;
        }
        // A device that is there but not free would fail to open, or take another port's.
        if (choice >= 0 && choice < count) {
            // With devices 0 to 2 of which 1 is busy, typing 1 brings this line, while 7 just
            // brings the prompt again.
            std::cout << "MIDI " << directionName() << " device " << choice
                      << " is not free: type one of the numbers listed." << std::endl;
        }
    }
}

std::vector<int> PortDialog::listDevices(int count) const {
    std::vector<int> listed;
    for (int device = 0; device < count; ++device) {
        // The held device is listed without a trial, because the port may have it open already and
        // a second opening could be refused.
        if (device == held || opensNow(device)) {
            std::cout << '\t' << device << " = "
                      << deviceName(device, direction == Direction::Input) << std::endl;
            listed.push_back(device);
        }
    }
    return listed;
}

bool PortDialog::opensNow(int device) const {
    if (direction == Direction::Input) {
        platform::MidiInHandle handle = nullptr;
        const bool opened = platform::midiInOpen(&handle, device, nullptr, nullptr) == 0;
        if (opened) {
            // Closed at once, so that the trial does not itself keep the port from opening the
            // device later.
            platform::midiInClose(handle);
        }
        return opened;
    }
    platform::MidiOutHandle handle = nullptr;
    const bool opened = platform::midiOutOpen(&handle, device) == 0;
    if (opened) {
        platform::midiOutClose(handle);
    }
    return opened;
}

// The mapper is not listed, yet always there beside the devices.
bool PortDialog::accepted(int choice, const std::vector<int>& listed) const {
    // The direction is tested too, so -1 is refused for an input. Text that is no number arrives
    // as -100, which matches neither the mapper nor a listed device.
    return (direction == Direction::Output && choice == platform::kMidiMapper) ||
           std::find(listed.begin(), listed.end(), choice) != listed.end();
}

const char* PortDialog::directionName() const {
    return direction == Direction::Input ? "input" : "output";
}

int PortDialog::readChoice(platform::Console& console) const {
    int value = 0;
    switch (console.readInt(value)) {
        case platform::Console::ReadResult::Ok:
            return value;
        case platform::Console::ReadResult::NotANumber:
            return kNoChoice;
        case platform::Console::ReadResult::Interrupted:
            // This call does not return, so control cannot run on into the next case.
            endInterruptedProgram();
        case platform::Console::ReadResult::EndOfInput:
            break;
    }
    // Ends the line of the unanswered prompt before the error is printed.
    std::cout << std::endl;
    std::cerr << "Error: standard input ended before a MIDI port was chosen." << std::endl;
    // Returning instead would make choose ask an ended input again and again; exit still destroys
    // the global objects.
    std::exit(1);
}
