#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace platform {

// Remembers, from the messages an output sent, which notes still sound and which channels hold
// the sustain pedal down, so that a reset can end exactly those.
class NoteTracker {
  public:
    // Called with every message the device accepted.
    void sent(std::uint32_t message);

    // Note-offs (velocity 0) for every sounding note, channel by channel and key by key
    // ascending, then sustain off on every channel whose pedal is down.
    std::vector<std::uint32_t> silencingMessages() const;

  private:
    static constexpr int kChannels = 16;
    std::bitset<128> sounding[kChannels];
    std::bitset<kChannels> sustained;
};

}  // namespace platform
