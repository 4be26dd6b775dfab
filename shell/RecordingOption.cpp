#include "shell/RecordingOption.h"

#include <iostream>

RecordingOption::RecordingOption(CommandLine& line) : line(line) {
    line.value("--record", "FILE.mid",
               "keep what is sent to the synthesizer in a new MIDI file, saved every second",
               [this](const std::string& value) {
                   path = value;
                   return true;
               });
}

std::optional<int> RecordingOption::start(MidiRecorder& recorder, MidiSender& output) const {
    if (path.empty()) {
        return std::nullopt;
    }
    switch (recorder.open(path)) {
        case platform::NewFile::kMade:
            output.setRecorder(&recorder);
            return std::nullopt;
        case platform::NewFile::kExists:
            std::cerr << line.programName() << ": --record: " << path
                      << " exists, and a take is never written over; name a new file, or move "
                         "that one away first"
                      << std::endl;
            return 2;
        case platform::NewFile::kFailed:
            break;
    }
    std::cerr << line.programName() << ": --record: cannot write " << path
              << "; name a file in a folder you can write to" << std::endl;
    return 1;
}
