#pragma once

#include <string>

#include "toolkit/platform/Console.h"

// Lists the MIDI devices of one direction that can be opened now and asks for a device number
// until one in range is typed. It leaves no device open and sets no port.
class PortDialog {
  public:
    enum class Direction { Input, Output };

    PortDialog(Direction direction, std::string header);

    int deviceCount() const;
    // Input numbers run from 0, output numbers from -1 (the mapper), up to the device count.
    // A word that is not a number is passed over. End of input ends the program with status 1.
    int choose(platform::Console& console) const;

  private:
    void listDevices(int count) const;
    bool opensNow(int device) const;
    std::string deviceName(int device) const;
    int lowestChoice() const;
    int readChoice(platform::Console& console) const;

    Direction direction;
    std::string header;
};
