#pragma once

#include "conductor/baton/NoiseMeasurement.h"

// The keys the main loop acts on itself: the buf display, the position display and quit.
constexpr const char* kLoopKeys = "BPQ";

// The noise measurement that the V key requests and the main loop steps.
extern NoiseMeasurement noiseMeasurement;

// The program's entry: start-up, the first menu, startProgram, position reporting on, then the
// main loop until Q (or an ending signal); reporting off, stopProgram and a closing empty line.
// Returns the exit status.
int runBatonInterface();
