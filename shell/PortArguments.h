#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "toolkit/platform/MidiPlatform.h"

// The MIDI ports that a program's command line names, in place of its configuration file and
// its port dialogs. Each option takes DEV: a device number, a device's name or a part of a
// name that fits that device alone, as midi.def takes them, or "none". Once any port option
// is given, a port that none names stays closed.
//
//   PortArguments named(line);
//   const int input = named.port("Synthesizer input", true);
//   named.option("--input", {input}, "the keyboard the sweeps answer");
//   ...read the line...
//   if (!named.resolve()) return 2;
class PortArguments {
  public:
    explicit PortArguments(CommandLine& line);
    PortArguments(const PortArguments&) = delete;
    PortArguments& operator=(const PortArguments&) = delete;

    // Declares a port by the label of its start-up line; its index.
    int port(std::string label, bool input);
    // Adds an option that names the device of the ports, each found among the devices of its
    // own direction. Where two options name one port, the one that names fewer ports wins
    // (--baton-in over --baton), whatever their order on the line.
    void option(const std::string& name, const std::vector<int>& named, const std::string& help);

    // True when the line read holds a port option.
    bool given() const;
    // Finds the device of every port named, once the line is read. False after one line on the
    // error stream and the list of devices, when a DEV names no device or fits several.
    bool resolve();
    // The option that gives an output port this device (the mapper and device 0 are one);
    // empty when none does.
    std::string optionTaking(int outputDevice) const;
    // The port's device; kNoDevice when it stays closed.
    int device(int port) const;
    // One line a port, in the order declared: "LABEL set to device N = NAME", or "LABEL left
    // closed".
    void printPorts() const;

  private:
    struct Port {
        std::string label;
        bool input = false;
        std::string option;  // the option that named it; empty when none did
        std::string text;
        std::size_t reach = 0;  // how many ports that option names
        int device = platform::kNoDevice;
    };

    CommandLine& line;
    std::vector<Port> ports;
};
