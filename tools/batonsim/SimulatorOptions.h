#pragma once

#include <optional>
#include <string>

#include "tools/batonsim/ControllerMap.h"

// The simulator's command line.
struct SimulatorOptions {
    std::string inputPath;   // what the computer sends to the baton
    std::string outputPath;  // what the baton sends to the computer
    int beatMs = 0;          // 0: no steady beat
    int beatValue = 100;
    int reportMs = 20;
    std::string fromDevice;  // the MIDI controller that plays the baton; empty: none
    std::string mapPath;     // more rules for it; empty: none
    ControllerMap controls;  // the rules of the options, and the defaults before them
    bool keys = false;       // the computer keyboard plays the baton
    bool check = false;      // only check the options and the controller, then exit

    // The options, the defaults of the controller's rules and how to conduct with one.
    static std::string usage();

    // Empty when the simulator runs; otherwise the status to exit with at once: 0 after the
    // help or version text, 2 after an error line about the command line.
    std::optional<int> parse(int argc, char** argv);
};
