#include "conductor/console/BatonPortRoles.h"

#include "shell/PortDialog.h"
#include "toolkit/platform/MidiPlatform.h"

namespace {

// The baton interface's port dialogs always list and prompt, and leave the inputs running. The
// role text follows the lead text, e.g. "for Baton communication:".
int choose(PortDialog::Direction direction, const char* lead, const char* role) {
    return PortDialog(direction, std::string(lead) + role)
        .choose(platform::Console::standardInput());
}

int chooseMidiInputPort(const char* role) {
    return choose(PortDialog::Direction::Input, "Choose one of the following MIDI input ports ",
                  role);
}

int chooseMidiOutputPort(const char* role) {
    return choose(PortDialog::Direction::Output, "Choose one of the following MIDI output ports ",
                  role);
}

}  // namespace

const BatonPortRole batonInputRole{
    "for Baton communication:",
    "Baton MIDI input set to device ",
    0,
    "radio drum MIDI input is currently set to device: ",
    "radio drum input is now set to: ",
    [](const BatonPorts& p) { return p.batonPort.getInputPort(); },
    [](const BatonPorts& p, int device) { p.batonPort.setInputPort(device); },
    [](const BatonPorts& p) { p.batonPort.start(); },
};

const BatonPortRole batonOutputRole{
    "for Baton communication:",
    "Baton MIDI output set to device ",
    1,
    "radio drum MIDI output is currently set to device: ",
    "radio drum MIDI output is now set to: ",
    [](const BatonPorts& p) { return p.batonPort.getOutputPort(); },
    [](const BatonPorts& p, int device) { p.batonPort.setOutputPort(device); },
    nullptr,
};

const BatonPortRole otherComputerInputRole{
    "for other computer communication:",
    "Other Computer MIDI input set to device ",
    3,
    "other computer MIDI input is currently set to device: ",
    "other computer input is now set to: ",
    [](const BatonPorts& p) { return p.otherComputerPort.getInputPort(); },
    [](const BatonPorts& p, int device) { p.otherComputerPort.setInputPort(device); },
    [](const BatonPorts& p) { p.otherComputerPort.start(); },
};

const BatonPortRole otherComputerOutputRole{
    "for other computer communication:",
    "Other Computer MIDI output set to device ",
    4,
    "other computer MIDI output is currently set to device: ",
    "other computer MIDI output is now set to: ",
    [](const BatonPorts& p) { return p.otherComputerPort.getOutputPort(); },
    [](const BatonPorts& p, int device) { p.otherComputerPort.setOutputPort(device); },
    nullptr,
};

const BatonPortRole synthOutputRole{
    "for synthesizer communication:",
    "Synthesizer output set to device ",
    2,
    "synthesizer MIDI output is currently set to device: ",
    "synthesizer MIDI output is now set to: ",
    [](const BatonPorts& p) { return p.synthOut.getPort(); },
    [](const BatonPorts& p, int device) { p.synthOut.open(device); },
    nullptr,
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

void BatonPortRole::assignAndStart(const BatonPorts& ports, int device) const {
    assign(ports, device);
    if (input()) {
        start(ports);
    }
}

PortCommand BatonPortRole::command(const BatonPorts& ports) const {
    return {currentText, changedText, [this, ports] { return device(ports); },
            [this] { return chooseDevice(); },
            [this, ports](int device) { assignAndStart(ports, device); }};
}
