#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "shell/CommandLine.h"

// What the programs that play MIDI devices (conductor, rillando) tell about those devices: the
// environment that provides them, the list of them, and a hint when there are none.

// Adds --list-devices to the program's own options and reads the command line; an exit
// status when the program ends here (help, version, the device list, a bad command line, an
// operand given to a program that takes none).
std::optional<int> readDeviceCommandLine(CommandLine& line, int argc, char** argv,
                                         bool takesOperands = false);

// Every input and output device with its number as the port dialogs and midi.def use it, its
// name and its kind. Nothing is opened, so devices another program holds are listed too.
void printDeviceList(std::ostream& out = std::cout);

// The device of the direction that the text names: the one of that name, else the only one
// whose name holds it. With fits 0 or more than 1, device is not one.
struct NamedDevice {
    int device;
    int fits;
};
NamedDevice findNamedDevice(const std::string& text, bool input);

// The device of the direction that an option's DEV names: a device number, a device's name or
// a part of a name that fits that device alone. Empty after one line on the error stream
// ("PROGRAM: OPTION "DEV" fits no MIDI output device; the devices are:") and the list of the
// devices, the rule of every option that names a device (the program then ends with status 2).
std::optional<int> resolveDevice(const std::string& program, const std::string& option,
                                 const std::string& text, bool input);

// The name the system gives the device, "MIDI mapper" for output -1, or a marker when the
// number names none.
std::string deviceName(int device, bool input);
// The line that tells which device a port is given: "LABEL set to device N = NAME".
void printPortDevice(const std::string& label, int device, bool input);

// One line on the error stream when there is no input or no output device at all, saying how
// to provide one; nothing otherwise.
void printNoDeviceHint(const std::string& program);
