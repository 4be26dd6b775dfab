#pragma once

#include <string>

// The simulator's command line.
struct SimulatorOptions {
    static const char* const kUsage;

    std::string inputPath;   // what the computer sends to the baton
    std::string outputPath;  // what the baton sends to the computer
    int beatMs = 0;          // 0: no steady beat
    int beatValue = 100;
    int reportMs = 20;
    bool help = false;

    // False, with a message on the error stream, when the command line cannot be used.
    bool parse(int argc, char** argv);
};
