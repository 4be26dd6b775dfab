#pragma once

// What a program decides about its ports, given to each port at construction. The defaults
// keep a port going whatever happens: a bad device number fails the open, active sensing is
// queued like any other message.
struct PortOptions {
    // An out-of-range device number ends the program instead of failing the open.
    bool exitOnBadDevice = false;
    // Active sensing (0xFE) is dropped as it arrives, neither queued nor traced.
    bool dropActiveSensing = false;
    // Printed, followed by the device number, when the platform refuses an input open.
    const char* inputOpenFailure = "Could not open MIDI input device: ";
    // How long an input queue operation waits for the queue mutex before it gives up.
    int queueWaitMs = 5000;
};
