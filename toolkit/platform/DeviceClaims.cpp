/*
 * Keeps the identities in one mutex-guarded set, so checking and claiming are a single step
 * between threads.
 */
#include "toolkit/platform/DeviceClaims.h"

namespace platform {

bool DeviceClaims::claim(const std::string& device) {
    std::lock_guard<std::mutex> lock(mutex);
    return claimed.insert(device).second;
}

void DeviceClaims::release(const std::string& device) {
    std::lock_guard<std::mutex> lock(mutex);
    claimed.erase(device);
}

}  // namespace platform
