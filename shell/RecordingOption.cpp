#include "shell/RecordingOption.h"

#include <iostream>

RecordingOption::RecordingOption(CommandLine& line) : line(line) {
    line.value("--record", "FILE.mid",
               "keep what is sent to the synthesizer in a MIDI file, saved every second",
               [this](const std::string& value) {
                   path = value;
                   return true;
               });
}

bool RecordingOption::start(MidiRecorder& recorder, MidiSender& output) const {
    if (path.empty()) {
        return true;
    }
    std::string error;
    if (!recorder.open(path, error)) {
        std::cerr << line.programName() << ": --record: " << error
                  << "; name a file in a folder you can write to" << std::endl;
        return false;
    }
    output.setRecorder(&recorder);
    return true;
}
