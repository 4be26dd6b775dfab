#pragma once

#include "toolkit/MidiRecorder.h"
#include "toolkit/MidiSender.h"

// The programs' one option, `--record FILE.mid`: every message sent to the synthesizer, with
// its time, kept in a Standard MIDI File. It is read before any device opens, so a path that
// cannot be written ends the program before anything sounds. Without options nothing changes.
//
// Returns -1 when the program goes on (with the option, the output recorded from now on), else
// the exit status, after one line on the error stream saying what was wrong.
int startRecording(int argc, char** argv, MidiRecorder& recorder, MidiSender& output);
