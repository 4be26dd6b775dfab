/*
 * Keeps one list of keys per track, which hold fills and release empties by sending each key again
 * with velocity 0.
 */
#include "conductor/player/HeldNotes.h"

#include "toolkit/MidiSender.h"

void HeldNotes::hold(int track, int key) {
    if (!validTrack(track)) {
        return;
    }
    Region& region = regions[track - 1];
    // A full list drops further keys, so the array is never overrun.
    if (region.count < kMaxKeys) {
        region.keys[region.count++] = key;
    }
}

void HeldNotes::release(int track, MidiSender& out, int channel) {
    if (!validTrack(track)) {
        return;
    }
    Region& region = regions[track - 1];
    for (int i = 0; i < region.count; ++i) {
        out.noteOn(channel, region.keys[i], 0);
    }
    region.count = 0;
}

void HeldNotes::resetHeldNotes() {
    for (Region& region : regions) {
        region.count = 0;
    }
}
