#pragma once

#include "toolkit/MidiHistoryPort.h"

// The synthesizer: rillando's one port, input and output. The program's main.cpp defines it.
extern MidiHistoryPort synthPort;

// The synth interface's key read: its shell commands are ? M D I O S X Y, its loop key is Q.
int readShellKey();
void printCommandMenu();
void printMoreCommands();

// The program's entry: start-up, the first menu, startProgram, then the main loop until Q;
// stopProgram and a closing empty line. Returns the exit status.
int runSynthInterface();
