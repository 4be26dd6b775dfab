#pragma once

#include <cstdint>

namespace platform {

// Milliseconds from a monotonic clock. 64 bits wide, so it does not wrap within a run.
std::int64_t millisecondCounter();

void sleepMilliseconds(int milliseconds);

}  // namespace platform
