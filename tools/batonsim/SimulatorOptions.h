#pragma once

#include <optional>
#include <string>

// The simulator's command line.
struct SimulatorOptions {
    std::string inputPath;   // what the computer sends to the baton
    std::string outputPath;  // what the baton sends to the computer
    int beatMs = 0;          // 0: no steady beat
    int beatValue = 100;
    int reportMs = 20;

    // Empty when the simulator runs; otherwise the status to exit with at once: 0 after the
    // help or version text, 2 after an error line about the command line.
    std::optional<int> parse(int argc, char** argv);
};
