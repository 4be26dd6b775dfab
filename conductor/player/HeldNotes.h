#pragma once

#include <array>

class MidiSender;

// The keys that each track's last chord left sounding, so that the next chord or a chord-off
// of the track can end them.
class HeldNotes {
  public:
    static constexpr int kTracks = 16;
    static constexpr int kMaxKeys = 15;

    // Tracks are 1 to 16; other numbers hold nothing.
    void hold(int track, int key);
    // A note-off on the channel for every key the track holds, in the order they were held.
    void release(int track, MidiSender& out, int channel);
    // Forgets every held key without sending anything.
    void resetHeldNotes();

  private:
    struct Region {
        std::array<int, kMaxKeys> keys{};
        int count = 0;
    };

    static bool validTrack(int track) { return track >= 1 && track <= kTracks; }

    std::array<Region, kTracks> regions{};
};
