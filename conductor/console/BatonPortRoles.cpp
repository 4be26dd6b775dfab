/*
 * Describes each port of the baton interface as a constant record of texts and function pointers,
 * so that the start-up, the midi.def reader, the command line and the shell's port commands can
 * treat them alike through batonPortRoles. The functions reach the ports only through the
 * BatonPorts they are given, so the records hold no state. A device number comes from a dialog,
 * the file or an option and ends in assign; an input then still needs start. Having a start
 * function is also what makes a role an input.
 */
#include "conductor/console/BatonPortRoles.h"

#include "shell/PortDialog.h"
#include "toolkit/platform/MidiPlatform.h"

namespace {

// The baton interface's port dialogs always list and prompt, and leave the inputs running. The
// role text follows the lead text, e.g. "for Baton communication:".
int choose(PortDialog::Direction direction, const char* lead, const char* role, int held) {
    // The two texts join into one line, e.g. "Choose one of the following MIDI input ports for
    // Baton communication:".
    return PortDialog(direction, std::string(lead) + role, held)
        .choose(platform::Console::standardInput());
}

int chooseMidiInputPort(const char* role, int held) {
    return choose(PortDialog::Direction::Input, "Choose one of the following MIDI input ports ",
                  role, held);
}

int chooseMidiOutputPort(const char* role, int held) {
    return choose(PortDialog::Direction::Output, "Choose one of the following MIDI output ports ",
                  role, held);
}

}  // namespace

const BatonPortRole batonInputRole{
    "for Baton communication:",
    "Baton MIDI input",
    0,
    "radio drum MIDI input is currently set to device: ",
    "radio drum input is now set to: ",
    [](const BatonPorts& p) { return p.batonPort.getInputPort(); },
    [](const BatonPorts& p, int device) { p.batonPort.setInputPort(device); },
    [](const BatonPorts& p) { p.batonPort.start(); },
};

// The null start makes input() false, so chooseDevice opens the output dialog and assignAndStart
// ends after assign.
const BatonPortRole batonOutputRole{
    "for Baton communication:",
    "Baton MIDI output",
    1,
    "radio drum MIDI output is currently set to device: ",
    "radio drum MIDI output is now set to: ",
    [](const BatonPorts& p) { return p.batonPort.getOutputPort(); },
    [](const BatonPorts& p, int device) { p.batonPort.setOutputPort(device); },
    nullptr,
};

const BatonPortRole otherComputerInputRole{
    "for other computer communication:",
    "Other Computer MIDI input",
    3,
    "other computer MIDI input is currently set to device: ",
    "other computer input is now set to: ",
    [](const BatonPorts& p) { return p.otherComputerPort.getInputPort(); },
    [](const BatonPorts& p, int device) { p.otherComputerPort.setInputPort(device); },
    [](const BatonPorts& p) { p.otherComputerPort.start(); },
};

const BatonPortRole otherComputerOutputRole{
    "for other computer communication:",
    "Other Computer MIDI output",
    4,
    "other computer MIDI output is currently set to device: ",
    "other computer MIDI output is now set to: ",
    [](const BatonPorts& p) { return p.otherComputerPort.getOutputPort(); },
    [](const BatonPorts& p, int device) { p.otherComputerPort.setOutputPort(device); },
    nullptr,
};

// Third in midi.def but last in batonPortRoles: with only 3 5 7 in the file, configPosition 2
// gives the synthesizer device 7, while the other computer's ports, at 3 and 4, get 0.
const BatonPortRole synthOutputRole{
    "for synthesizer communication:",
    "Synthesizer output",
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

int BatonPortRole::chooseDevice(const BatonPorts& ports) const {
    const int held = device(ports);
    return input() ? chooseMidiInputPort(dialogText, held) : chooseMidiOutputPort(dialogText, held);
}

// Serves changes made while the program runs; the start-up calls assign alone and starts the
// inputs later, after the calibration search.
void BatonPortRole::assignAndStart(const BatonPorts& ports, int device) const {
    assign(ports, device);
    if (input()) {
        start(ports);
    }
}

// The lambdas keep this role's address and a copy of ports, whose references still lead to the
// caller's port objects, so the role and those objects must outlive the command.
PortCommand BatonPortRole::command(const BatonPorts& ports) const {
    return {currentText, changedText, [this, ports] { return device(ports); },
            [this, ports] { return chooseDevice(ports); },
            [this, ports](int device) { assignAndStart(ports, device); }};
}

// The enum repeats the order of batonPortRoles by hand, and takeNamedPorts pairs the same indices
// with that array. Reordering one without the other would make --synth, index 4, set another port.
void addBatonPortOptions(PortArguments& named) {
    for (const BatonPortRole* role : batonPortRoles) {
        named.port(role->label, role->input());
    }
    // The ports' indices, in the order of batonPortRoles.
    enum { batonIn, batonOut, otherIn, otherOut, synth };
    named.option("--baton", {batonIn, batonOut}, "the Radio Baton's input and output device");
    named.option("--synth", {synth}, "the synthesizer's output device");
    named.option("--other", {otherIn, otherOut}, "the other computer's input and output device");
    named.option("--baton-in", {batonIn}, "the baton's input device alone");
    named.option("--baton-out", {batonOut}, "the baton's output device alone");
    named.option("--other-in", {otherIn}, "the other computer's input device alone");
    named.option("--other-out", {otherOut}, "the other computer's output device alone");
}
