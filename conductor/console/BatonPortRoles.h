#pragma once

#include "conductor/baton/BatonLink.h"
#include "shell/PortArguments.h"
#include "shell/PortCommand.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiSender.h"

// The ports of the baton interface: the Radio Baton, the synthesizer and the other computer.
// The program's main.cpp holds them among its globals.
struct BatonPorts {
    BatonLink& batonPort;
    MidiSender& synthOut;
    MidiHistoryPort& otherComputerPort;
};

// One of the five ports of the baton interface: the dialog that chooses its device, the line
// that midi.def's number for it prints, the lines of its port command, and the port operations
// that take and report it.
struct BatonPortRole {
    bool input() const { return start != nullptr; }

    const char* dialogText;   // follows the dialog's lead text
    const char* label;        // begins the line that sets it: "LABEL set to device N = NAME"
    int configPosition;       // where midi.def holds its number, from 0
    const char* currentText;  // the port command's line before the dialog
    const char* changedText;  // and after it
    int (*device)(const BatonPorts& ports);
    void (*assign)(const BatonPorts& ports, int device);
    // Starts an input's delivery; none for an output.
    void (*start)(const BatonPorts& ports);

    // The device chosen in the role's dialog, the port's own one offered among the free ones;
    // kNoDevice when there is none to choose.
    int chooseDevice(const BatonPorts& ports) const;
    // The port takes the device; an input starts on it at once, as after the start-up.
    void assignAndStart(const BatonPorts& ports, int device) const;
    // The shell key's command that changes this port while the program runs.
    PortCommand command(const BatonPorts& ports) const;
};

extern const BatonPortRole batonInputRole;
extern const BatonPortRole batonOutputRole;
extern const BatonPortRole otherComputerInputRole;
extern const BatonPortRole otherComputerOutputRole;
extern const BatonPortRole synthOutputRole;

constexpr int kBatonPortRoles = 5;
// The order in which the start-up sets the ports: the synthesizer comes last.
extern const BatonPortRole* const batonPortRoles[kBatonPortRoles];

// The options that name the five ports on the command line, each port declared in the order
// of batonPortRoles: --baton, --synth and --other, and --baton-in, --baton-out, --other-in
// and --other-out where an input and its output differ.
void addBatonPortOptions(PortArguments& named);
