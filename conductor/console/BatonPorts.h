#pragma once

#include "conductor/baton/BatonLink.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiSender.h"

// The ports of the baton interface: the Radio Baton, the synthesizer and the other computer.
// The program's main.cpp defines them, before programClock.
extern BatonLink batonPort;
extern MidiSender synthOut;
extern MidiHistoryPort otherComputerPort;

// The program's silence, for the shell's S key: sustain and every note off on the synthesizer.
// The program's main.cpp defines it.
void silenceAll();
