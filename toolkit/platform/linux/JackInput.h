#pragma once

#include <memory>
#include <string>

#include "toolkit/platform/linux/JackPort.h"
#include "toolkit/platform/linux/SystemInput.h"

namespace platform {

// An open input from another JACK client's MIDI output; messages are delivered on JACK's
// process thread.
class JackInput : public SystemInput {
  public:
    // Null when the port cannot be opened and connected.
    static std::unique_ptr<JackInput> open(const std::string& clientName, const std::string& peer);

  private:
    JackInput() = default;

    static void process(void* buffer, void* self);

    std::unique_ptr<JackPort> port;
};

}  // namespace platform
