#include "shell/PortDialog.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "shell/KeyRouting.h"
#include "toolkit/platform/MidiPlatform.h"

namespace {

// Below every range, so the prompt comes at least once.
constexpr int kNoChoice = -100;

}  // namespace

PortDialog::PortDialog(Direction direction, std::string header)
    : direction(direction), header(std::move(header)) {}

int PortDialog::deviceCount() const {
    return direction == Direction::Input ? platform::midiInGetNumDevs()
                                         : platform::midiOutGetNumDevs();
}

int PortDialog::choose(platform::Console& console) const {
    const int count = deviceCount();
    std::cout << header << std::endl;
    listDevices(count);
    if (lowestChoice() >= count) {
        // No number could ever be accepted; the port reports the failed open in its own words.
        std::cout << "No MIDI input device is present." << std::endl;
        return 0;
    }
    int choice = kNoChoice;
    while (choice < lowestChoice() || choice >= count) {
        std::cout << "Type port number choice here: " << std::flush;
        choice = readChoice(console);
    }
    return choice;
}

void PortDialog::listDevices(int count) const {
    for (int device = 0; device < count; ++device) {
        if (opensNow(device)) {
            std::cout << '\t' << device << " = " << deviceName(device) << std::endl;
        }
    }
}

bool PortDialog::opensNow(int device) const {
    if (direction == Direction::Input) {
        platform::MidiInHandle handle = nullptr;
        const bool opened = platform::midiInOpen(&handle, device, nullptr, nullptr) == 0;
        if (opened) {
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

std::string PortDialog::deviceName(int device) const {
    return direction == Direction::Input ? platform::midiInGetName(device)
                                         : platform::midiOutGetName(device);
}

int PortDialog::lowestChoice() const {
    return direction == Direction::Input ? 0 : platform::kMidiMapper;
}

int PortDialog::readChoice(platform::Console& console) const {
    int value = 0;
    switch (console.readInt(value)) {
        case platform::Console::ReadResult::Ok:
            return value;
        case platform::Console::ReadResult::NotANumber:
            return kNoChoice;
        case platform::Console::ReadResult::Interrupted:
            endInterruptedProgram();
        case platform::Console::ReadResult::EndOfInput:
            break;
    }
    std::cout << std::endl;
    std::cerr << "Error: standard input ended before a MIDI port was chosen." << std::endl;
    std::exit(1);
}
