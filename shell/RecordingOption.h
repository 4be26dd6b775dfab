#pragma once

#include <optional>
#include <string>

#include "shell/CommandLine.h"
#include "toolkit/MidiRecorder.h"
#include "toolkit/MidiSender.h"

// `--record FILE.mid`: every message sent to the synthesizer, with its time, kept in a Standard
// MIDI File. The program starts the recording right after reading its command line, before any
// device opens, so a path that cannot be written ends it before anything sounds. A take is
// never written over: a FILE that exists already is refused, and stays as it was.
class RecordingOption {
  public:
    // Adds the option to the line.
    explicit RecordingOption(CommandLine& line);

    // Empty when the program goes on: without the option, or with the output recorded from now
    // on. Otherwise the status the program ends with, after one line on the error stream
    // saying why: 2 when the file exists already, 1 when it cannot be written. A save that
    // fails later is told on the error stream as it happens.
    std::optional<int> start(MidiRecorder& recorder, MidiSender& output) const;

    // The program's last step, once its run has ended with the status: the recording's last
    // save, with what the synthesizer's reset will send. The status to end with: 1 in place of
    // 0 when the take could not be saved whole.
    int finish(MidiRecorder& recorder, int status) const;

  private:
    const CommandLine& line;
    std::string path;
};
