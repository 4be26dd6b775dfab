#pragma once

#include <algorithm>
#include <cstdint>

// Something that happens every intervalMs while it runs, on a steady millisecond clock.
class Periodic {
  public:
    explicit Periodic(int intervalMs = 0) : intervalMs(intervalMs) {}

    void start(std::int64_t nowMs) {
        running = intervalMs > 0;
        nextMs = nowMs;
    }
    void stop() { running = false; }

    // True once per interval; a late caller is not paid back with a burst.
    bool due(std::int64_t nowMs) {
        if (!running || nowMs < nextMs) {
            return false;
        }
        nextMs = std::max(nextMs + intervalMs, nowMs);
        return true;
    }

    std::int64_t msUntilDue(std::int64_t nowMs, std::int64_t maxWaitMs) const {
        return running ? std::clamp<std::int64_t>(nextMs - nowMs, 0, maxWaitMs) : maxWaitMs;
    }

  private:
    int intervalMs;
    bool running = false;
    std::int64_t nextMs = 0;
};
