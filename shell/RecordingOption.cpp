/*
 * Ties the --record option to the recorder: parsing stores the path, start() opens the file and
 * attaches the recorder to the output, and finish() closes it and settles the exit status.
 */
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
    // One write for the whole line, as the recorder's thread may tell it while the console
    // prints.
    const std::string speaker = line.programName() + ": --record: ";
    // The function takes its own copy of speaker, because the recorder may call it after start()
    // has returned.
    const platform::FileWrite made = recorder.open(path, [speaker](const std::string& text) {
        std::cerr << speaker + text + "\n" << std::flush;
    });
    switch (made.outcome) {
        case platform::FileWrite::kWritten:
            // Attached only once the file is open, so a refused recording leaves the output as it
            // was.
            output.setRecorder(&recorder);
            return std::nullopt;
        case platform::FileWrite::kExists:
            std::cerr << speaker << path
                      << " exists, and a take is never written over; name a new file, or move "
                         "that one away first"
                      << std::endl;
            return 2;
        case platform::FileWrite::kFailed:
            break;
    }
    std::cerr << speaker << "cannot write " << path << ": " << made.problem
              << (made.diskFull ? "; free some space there, or record to another disk"
                                : "; name a file in a folder you can write to")
              << std::endl;
    return 1;
}

int RecordingOption::finish(MidiRecorder& recorder, int status) const {
    // Must come before close(), or the reset would miss the last save.
    recorder.recordReset();
    // A failed close turns 0 into 1, but a status of 2 stays 2.
    return recorder.close() || status != 0 ? status : 1;
}
