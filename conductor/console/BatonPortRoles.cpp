#include "conductor/console/BatonPortRoles.h"

#include "conductor/console/BatonDialogs.h"
#include "conductor/console/BatonPorts.h"
#include "toolkit/platform/MidiPlatform.h"

const BatonPortRole batonInputRole{
    "for Baton communication:",
    "Baton MIDI input set to device ",
    0,
    [] { return batonPort.getInputPort(); },
    [](int device) { batonPort.setInputPort(device); },
    [] { batonPort.start(); },
};

const BatonPortRole batonOutputRole{
    "for Baton communication:",
    "Baton MIDI output set to device ",
    1,
    [] { return batonPort.getOutputPort(); },
    [](int device) { batonPort.setOutputPort(device); },
    nullptr,
};

const BatonPortRole otherComputerInputRole{
    "for other computer communication:",
    "Other Computer MIDI input set to device ",
    3,
    [] { return otherComputerPort.getInputPort(); },
    [](int device) { otherComputerPort.setInputPort(device); },
    [] { otherComputerPort.start(); },
};

const BatonPortRole otherComputerOutputRole{
    "for other computer communication:",
    "Other Computer MIDI output set to device ",
    4,
    [] { return otherComputerPort.getOutputPort(); },
    [](int device) { otherComputerPort.setOutputPort(device); },
    nullptr,
};

const BatonPortRole synthOutputRole{
    "for synthesizer communication:",  "Synthesizer output set to device ",       2,
    [] { return synthOut.getPort(); }, [](int device) { synthOut.open(device); }, nullptr,
};

const BatonPortRole* const batonPortRoles[kBatonPortRoles] = {
    &batonInputRole, &batonOutputRole, &otherComputerInputRole, &otherComputerOutputRole,
    &synthOutputRole};

int BatonPortRole::chooseDevice() const {
    return input() ? chooseMidiInputPort(dialogText) : chooseMidiOutputPort(dialogText);
}

std::string BatonPortRole::deviceName(int device) const {
    if (!input() && device == platform::kMidiMapper) {
        return "MIDI mapper";
    }
    const std::string name =
        input() ? platform::midiInGetName(device) : platform::midiOutGetName(device);
    return name.empty() ? "(no such device)" : name;
}

void BatonPortRole::assignAndStart(int device) const {
    assign(device);
    if (input()) {
        start();
    }
}
