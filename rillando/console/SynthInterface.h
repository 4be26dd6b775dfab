#pragma once

#include "toolkit/MidiHistoryPort.h"

// What rillando's port does unlike the defaults: a bad device number ends the program, active
// sensing never reaches the queue or the trace, and a refused input open is an error.
inline constexpr PortOptions kSynthPortOptions{true, true,
                                               "Error: could not open MIDI input device: "};

// The synthesizer: rillando's one port, input and output. The program's main.cpp defines it.
extern MidiHistoryPort synthPort;

// The synth interface's key read: its shell commands are ? M D I O S X Y, its loop key is Q.
int readShellKey();
void printCommandMenu();
void printMoreCommands();

// The program's entry: start-up, the first menu, startProgram, then the main loop until Q;
// stopProgram and a closing empty line. Returns the exit status.
int runSynthInterface();
