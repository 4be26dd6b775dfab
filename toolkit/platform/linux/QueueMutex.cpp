#include "toolkit/platform/QueueMutex.h"

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

// A priority-inheriting mutex, waited for in the kernel. A try-lock loop that yields between
// tries cannot serve real-time threads: a yield leaves the processor to none but threads of the
// waiter's own class, so an ordinary holder on the same processor never got to finish its ring
// operation, and the real-time waiter spun until its limit ran out.
struct QueueMutex::Native {
    Native() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        const int failed = pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
        if (failed != 0) {
            std::fprintf(stderr, "Error: no lock for the MIDI input queues\n");
            std::exit(1);
        }
    }
    ~Native() { pthread_mutex_destroy(&mutex); }

    pthread_mutex_t mutex;
};

QueueMutex& QueueMutex::shared() {
    static QueueMutex instance;
    return instance;
}

QueueMutex::QueueMutex() : native(std::make_unique<Native>()) {}

QueueMutex::~QueueMutex() = default;

// The timed lock counts by the wall clock, the only one a priority-inheriting mutex takes on
// every C library we build with; the limit is a guard against a lost holder, not a timing.
bool QueueMutex::wait(int limitMs) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const long long nanoseconds = deadline.tv_nsec + static_cast<long long>(limitMs) * 1000000;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return pthread_mutex_timedlock(&native->mutex, &deadline) == 0;
}

void QueueMutex::release() {
    pthread_mutex_unlock(&native->mutex);
}

}  // namespace platform
