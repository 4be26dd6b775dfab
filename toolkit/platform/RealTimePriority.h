#pragma once

namespace platform {

// Moves the calling thread to the lowest real-time priority when the process may have one
// (root, or an rtprio limit as audio groups grant), and leaves it as it is otherwise. For the
// threads a performer waits on: the main loop and the MIDI input readers.
void preferRealTime();

}  // namespace platform
