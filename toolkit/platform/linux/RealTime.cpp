#include "toolkit/platform/RealTime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::atomic<bool> granted{false};

int lowestPriority() {
    return ::sched_get_priority_min(SCHED_FIFO);
}

bool setThreadPolicy(int policy, int priority) {
    sched_param parameter{};
    parameter.sched_priority = priority;
    return ::pthread_setschedparam(::pthread_self(), policy, &parameter) == 0;
}

// An rtprio soft limit below the hard one is ours to raise.
void raiseRtprioLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_RTPRIO, &limit);
    }
}

std::string rtprioLimitText() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0) {
        return "unknown";
    }
    return limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
}

// The only way to know whether the kernel lets us (capabilities, limits, a container's or a
// control group's real-time budget) is to try: the calling thread takes the class and gives it
// back at once.
std::string tryFifo() {
    raiseRtprioLimit();
    if (!setThreadPolicy(SCHED_FIFO, lowestPriority())) {
        const int error = errno;
        return std::string("no real-time priority (") + std::strerror(error) +
               "; RLIMIT_RTPRIO is " + rtprioLimitText() +
               ": grant one, e.g. '@audio - rtprio 95' in /etc/security/limits.d/ and join "
               "the group)";
    }
    (void)setThreadPolicy(SCHED_OTHER, 0);
    granted = true;
    return "SCHED_FIFO " + std::to_string(lowestPriority()) +
           " for the main loop and the MIDI stream readers";
}

// Locking every page the process will ever map is only safe where no limit can make a later
// mapping (a thread's stack, a grown buffer) fail for it: as root, or with no memlock limit.
std::string lockMemory() {
    rlimit limit{};
    const bool unlimited =
        ::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
    if (!unlimited && ::geteuid() != 0) {
        return "memory not locked (RLIMIT_MEMLOCK is " + std::to_string(limit.rlim_cur / 1024) +
               " KiB: grant '@audio - memlock unlimited')";
    }
    if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
        return std::string("memory not locked (") + std::strerror(errno) + ")";
    }
    return "memory locked";
}

}  // namespace

std::string requestRealTime() {
    const std::string priority = tryFifo();
    return "real time: " + priority + "; " + lockMemory() +
           " (sched_setscheduler within RLIMIT_RTPRIO; rtkit is not asked)";
}

void enterRealTime() {
    if (granted) {
        (void)setThreadPolicy(SCHED_FIFO, lowestPriority());
    }
}

OrdinaryPriority::OrdinaryPriority() {
    int policy = SCHED_OTHER;
    sched_param parameter{};
    if (::pthread_getschedparam(::pthread_self(), &policy, &parameter) == 0 &&
        policy == SCHED_FIFO) {
        wasRealTime = setThreadPolicy(SCHED_OTHER, 0);
    }
}

OrdinaryPriority::~OrdinaryPriority() {
    if (wasRealTime) {
        (void)setThreadPolicy(SCHED_FIFO, lowestPriority());
    }
}

}  // namespace platform
