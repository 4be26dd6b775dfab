#pragma once

#include "conductor/console/BatonPortRoles.h"

// Sets the five ports of the baton interface from the first midi.def found: the data
// directory's, else the current directory's. Its numbers are the baton input, the baton
// output, the synthesizer output and, when present, the other computer's input and output
// (device 0 when missing); a device name in double quotes, or a part of one that fits only
// that device, may stand for a number. False when no file opened, or when the file holds fewer
// than three devices, text that is neither, or a name that fits no device or several: then no
// port has been touched, and the caller chooses the ports another way.
bool readMidiConfig(const BatonPorts& ports);
