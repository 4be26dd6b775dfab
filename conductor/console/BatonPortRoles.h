#pragma once

#include <string>

// One of the five ports of the baton interface: the dialog that chooses its device, the line
// that midi.def's number for it prints, and the port operations that take and report it.
struct BatonPortRole {
    bool input() const { return start != nullptr; }

    const char* dialogText;  // follows the dialog's lead text
    const char* configText;  // followed by the device number and its name
    int configPosition;      // where midi.def holds its number, from 0
    int (*device)();
    void (*assign)(int device);
    // Starts an input's delivery; none for an output.
    void (*start)();

    int chooseDevice() const;
    // The name the system gives the device, or a marker when the number names none.
    std::string deviceName(int device) const;
    // The port takes the device; an input starts on it at once, as after the start-up.
    void assignAndStart(int device) const;
};

extern const BatonPortRole batonInputRole;
extern const BatonPortRole batonOutputRole;
extern const BatonPortRole otherComputerInputRole;
extern const BatonPortRole otherComputerOutputRole;
extern const BatonPortRole synthOutputRole;

constexpr int kBatonPortRoles = 5;
// The order in which the start-up sets the ports: the synthesizer comes last.
extern const BatonPortRole* const batonPortRoles[kBatonPortRoles];
