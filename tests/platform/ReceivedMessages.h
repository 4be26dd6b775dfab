/*
 * Gathers messages and their times under a lock, so that a test can read them while the input's
 * thread still delivers.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/support/TestSupport.h"

// What an input delivered, gathered from the layer's thread.
class ReceivedMessages {
  public:
    static void callback(void* self, std::uint32_t message, std::uint32_t time) {
        auto* received = static_cast<ReceivedMessages*>(self);
        std::lock_guard<std::mutex> lock(received->mutex);
        received->messages.push_back(message);
        received->times.push_back(time);
        // A test sets the flag after its close has returned, so this counts late deliveries.
        if (received->closed) {
            ++received->afterClose;
        }
    }

    // Returns a copy, which the caller can compare without holding the lock.
    std::vector<std::uint32_t> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    // Throws if message i has not arrived, so wait for it first.
    std::uint32_t time(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex);
        return times.at(i);
    }

    bool waitForCount(std::size_t count) {
        return testsupport::waitFor([&] { return all().size() >= count; });
    }

    std::atomic<bool> closed{false};
    std::atomic<int> afterClose{0};

  private:
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
    std::vector<std::uint32_t> times;
};
