#pragma once

#include <cstdint>

namespace platform {

// Milliseconds from a monotonic clock. 64 bits wide, so it does not wrap within a run.
std::int64_t millisecondCounter();
// The same clock to the microsecond: millisecondCounter() is this divided by 1000, so readings
// of the two can be compared and mixed.
std::int64_t microsecondCounter();

void sleepMilliseconds(int milliseconds);

}  // namespace platform
