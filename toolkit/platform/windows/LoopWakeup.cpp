#include "toolkit/platform/LoopWakeup.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

LoopWakeup& LoopWakeup::shared() {
    static LoopWakeup wakeup;
    return wakeup;
}

// A manual-reset event: raises that pile up while nobody waits are one, and it stays set until
// the wait lowers it.
LoopWakeup::LoopWakeup() : object(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (object == nullptr) {
        std::fputs("Error: no wake-up for the main loop\n", stderr);
        std::exit(1);
    }
}

// The console's control handler and the system's MIDI callbacks may call this: setting an
// event is allowed in both.
void LoopWakeup::raise() {
    SetEvent(object);
}

void LoopWakeup::lower() {
    ResetEvent(object);
}

}  // namespace platform
