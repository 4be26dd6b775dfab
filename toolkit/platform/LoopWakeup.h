#pragma once

namespace platform {

// What a wait watches for the wake-up: a descriptor readable while raised on Linux, an event
// set while raised on Windows.
#ifdef _WIN32
using WaitObject = void*;
#else
using WaitObject = int;
#endif

// The one wake-up of the process's main loop. The MIDI inputs raise it after they have queued a
// message, the handler of the ending signals raises it, and the console's wait for input ends
// on it. It stays raised until the wait lowers it, so a raise that comes just before the wait
// starts still ends that wait at once.
class LoopWakeup {
  public:
    static LoopWakeup& shared();

    LoopWakeup(const LoopWakeup&) = delete;
    LoopWakeup& operator=(const LoopWakeup&) = delete;

    // From any thread, and from a signal handler once shared() has been called before.
    void raise();
    WaitObject waitObject() const { return object; }
    void lower();

  private:
    LoopWakeup();
    WaitObject object;
};

}  // namespace platform
