#pragma once

#include <string>
#include <vector>

#include "toolkit/platform/Console.h"
#include "toolkit/platform/MidiPlatform.h"

// Lists the MIDI devices of one direction that can be opened now, with the one the port being
// chosen for holds (it gives that one up to take the choice), and asks for the number of one of
// them. It leaves no device open and sets no port.
class PortDialog {
  public:
    enum class Direction { Input, Output };

    PortDialog(Direction direction, std::string header, int held = platform::kNoDevice);

    int deviceCount() const;
    // A device listed, or for an output -1, the mapper. A number that names no device brings
    // the prompt back; one that names a device not listed is refused with a line first. With
    // nothing listed a line says so and nothing is asked: kNoDevice, the port stays closed. A
    // word that is not a number is passed over. End of input ends the program with status 1.
    int choose(platform::Console& console) const;

  private:
    std::vector<int> listDevices(int count) const;
    bool opensNow(int device) const;
    bool accepted(int choice, const std::vector<int>& listed) const;
    const char* directionName() const;
    int readChoice(platform::Console& console) const;

    Direction direction;
    std::string header;
    int held;
};
