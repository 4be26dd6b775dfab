#include "toolkit/platform/RealTimePriority.h"

#include <windows.h>

namespace platform {

// These threads sleep until input or a deadline and work briefly, so the top priority of the
// normal class costs the machine nothing, and a busy machine can no longer keep them from the
// processor after they wake. It stays below the real-time class of the system's audio threads,
// which must come first.
void preferRealTime() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

}  // namespace platform
