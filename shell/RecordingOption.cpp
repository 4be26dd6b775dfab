#include "shell/RecordingOption.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kGoOn = -1;

std::string programName(const char* path) {
    const std::string name = path != nullptr ? path : "";
    return name.substr(name.rfind('/') + 1);
}

int refuse(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return 1;
}

}  // namespace

int startRecording(int argc, char** argv, MidiRecorder& recorder, MidiSender& output) {
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    if (argc <= 1) {
        return kGoOn;
    }
    const std::string option = argv[1];
    if (option != "--record") {
        return refuse(program,
                      "unknown option " + option + "; the one option is --record FILE.mid");
    }
    if (argc != 3) {
        return refuse(program, "--record takes one file name, such as --record take1.mid");
    }
    std::string error;
    if (!recorder.open(argv[2], error)) {
        return refuse(program, "--record: " + error + "; name a file in a folder you can write to");
    }
    output.setRecorder(&recorder);
    return kGoOn;
}
