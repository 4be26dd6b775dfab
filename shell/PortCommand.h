#pragma once

#include <functional>

// A shell key that changes one port while the program runs: it shows the port's device, runs
// the port's dialog, gives the port the device chosen, and shows the device the port reports
// afterwards.
struct PortCommand {
    const char* currentText;
    const char* changedText;
    std::function<int()> device;
    // The device chosen, or kNoDevice when there was none to choose.
    std::function<int()> dialog;
    // Sets the port to the device; an input role also starts the input on it.
    std::function<void(int)> assign;

    void run() const;
};
