#pragma once

#include <mutex>
#include <set>
#include <string>

namespace platform {

// The devices this process has open, so that a second open of one fails as it would on a
// system whose devices are exclusive.
class DeviceClaims {
  public:
    // False when the device is already claimed.
    bool claim(const std::string& device);
    void release(const std::string& device);

  private:
    std::mutex mutex;
    std::set<std::string> claimed;
};

}  // namespace platform
