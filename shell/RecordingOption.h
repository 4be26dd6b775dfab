#pragma once

#include <string>

#include "shell/CommandLine.h"
#include "toolkit/MidiRecorder.h"
#include "toolkit/MidiSender.h"

// `--record FILE.mid`: every message sent to the synthesizer, with its time, kept in a Standard
// MIDI File. The program starts the recording right after reading its command line, before any
// device opens, so a path that cannot be written ends it before anything sounds.
class RecordingOption {
  public:
    // Adds the option to the line.
    explicit RecordingOption(CommandLine& line);

    // True when the program goes on: without the option, or with the output recorded from now
    // on. False after one line on the error stream saying why the file cannot be written.
    bool start(MidiRecorder& recorder, MidiSender& output) const;

  private:
    const CommandLine& line;
    std::string path;
};
