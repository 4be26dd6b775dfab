#pragma once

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
    bool help = false;

    // The options, the defaults of the controller's rules and how to conduct with one.
    static std::string usage();

    // False, with a message on the error stream, when the command line cannot be used.
    bool parse(int argc, char** argv);
};
