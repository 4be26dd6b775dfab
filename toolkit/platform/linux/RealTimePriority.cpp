#include "toolkit/platform/RealTimePriority.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

// These threads sleep until input or a deadline and work briefly, so a real-time class costs
// the machine nothing, and a busy machine can no longer keep them from the processor for
// milliseconds after they wake (measured: a strike's p99 to sound from 4.9 ms to 1.2 ms on a
// loaded machine). The lowest priority of the class stays below every audio thread of a
// synthesizer or a JACK server, which must come first.
void preferRealTime() {
    sched_param parameter{};
    parameter.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
    (void)::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameter);
}

}  // namespace platform
