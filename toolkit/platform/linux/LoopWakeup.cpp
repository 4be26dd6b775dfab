#include "toolkit/platform/LoopWakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform {

LoopWakeup& LoopWakeup::shared() {
    static LoopWakeup wakeup;
    return wakeup;
}

// An eventfd rather than a pipe: one descriptor, and raises that pile up while nobody waits
// are one counter, never a full pipe.
LoopWakeup::LoopWakeup() : object(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (object < 0) {
        std::perror("Error: no wake-up for the main loop");
        std::exit(1);
    }
}

void LoopWakeup::raise() {
    // A signal handler may call this: write is async-signal-safe, and errno is the
    // interrupted code's.
    const int savedErrno = errno;
    const std::uint64_t one = 1;
    (void)!::write(object, &one, sizeof one);
    errno = savedErrno;
}

void LoopWakeup::lower() {
    std::uint64_t count;
    (void)!::read(object, &count, sizeof count);
}

}  // namespace platform
