#pragma once

#include <array>
#include <cstdint>

class MidiSender;

// The single notes sounding on each channel and key, counted, so that a jump away from where
// their note-offs stand (the end of a passage, a loop back to its start) can end them.
class SoundingNotes {
  public:
    void on(int channel, int key);
    void off(int channel, int key);
    // A note-off for every note sounding, channel by channel and key by key; none sounds after.
    void endAll(MidiSender& out);
    void forget() { counts = {}; }

  private:
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;
    std::array<std::array<std::uint16_t, kKeys>, kChannels> counts{};
};
