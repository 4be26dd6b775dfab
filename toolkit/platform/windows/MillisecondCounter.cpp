#include "toolkit/platform/MillisecondCounter.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <chrono>

namespace platform {
namespace {

// Windows ticks its timers every 15.6 ms unless asked for finer: a sleep or a wait for the
// next note would end up to a tick late. The finer period is asked for while the program runs.
struct MillisecondTimer {
    MillisecondTimer() { timeBeginPeriod(1); }
    ~MillisecondTimer() { timeEndPeriod(1); }
};

void useMillisecondTimer() {
    static MillisecondTimer timer;
}

}  // namespace

// The steady clock counts from the performance counter, 64 bits wide; timeGetTime would wrap
// after 49 days.
std::int64_t millisecondCounter() {
    useMillisecondTimer();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t microsecondCounter() {
    useMillisecondTimer();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepMilliseconds(int milliseconds) {
    useMillisecondTimer();
    Sleep(static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0));
}

}  // namespace platform
