/*
 * Keeps a count per channel and key, raised by on and lowered by off, which endAll pays back as
 * that many note-offs.
 */
#include "conductor/player/SoundingNotes.h"

#include "toolkit/MidiSender.h"

void SoundingNotes::on(int channel, int key) {
    // The masks keep both indexes inside the arrays: channel 16 counts as 0.
    std::uint16_t& count = counts[channel & 0x0F][key & 0x7F];
    if (count < UINT16_MAX) {
        ++count;
    }
}

void SoundingNotes::off(int channel, int key) {
    std::uint16_t& count = counts[channel & 0x0F][key & 0x7F];
    if (count > 0) {
        --count;
    }
}

void SoundingNotes::endAll(MidiSender& out) {
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int key = 0; key < kKeys; ++key) {
            for (; counts[channel][key] > 0; --counts[channel][key]) {
                out.noteOn(channel, key, 0);
            }
        }
    }
}
