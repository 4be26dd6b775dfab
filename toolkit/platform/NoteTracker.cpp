/*
 * Keeps one bit per channel and key for sounding notes and one per channel for the pedal, updated
 * from each message sent. Building the silencing list changes no bits; they clear when those
 * messages are passed to sent in turn.
 */
#include "toolkit/platform/NoteTracker.h"

#include "toolkit/platform/ShortMessage.h"

namespace platform {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kSustain = 64;

}  // namespace

void NoteTracker::sent(std::uint32_t message) {
    const std::uint8_t status = messageByte(message, 0);
    // The mask keeps the index within the 128 keys.
    const std::uint8_t key = messageByte(message, 1) & 0x7F;
    const std::uint8_t value = messageByte(message, 2);
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
        case kNoteOn:
            // A note-on with velocity 0 ends the note.
            sounding[channel][key] = value != 0;
            break;
        case kNoteOff:
            sounding[channel][key] = false;
            break;
        case kControlChange:
            if (key == kSustain) {
                // A value of 63 counts as released, 64 as held.
                sustained[channel] = value >= 64;
            }
            break;
        default:
            break;
    }
}

std::vector<std::uint32_t> NoteTracker::silencingMessages() const {
    std::vector<std::uint32_t> messages;
    for (int channel = 0; channel < kChannels; ++channel) {
        for (std::uint8_t key = 0; key < 128; ++key) {
            if (sounding[channel][key]) {
                // Channel 3, key 60 gives status 0x83 and data 60, 0.
                messages.push_back(packMessage(kNoteOff | channel, key, 0));
            }
        }
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        if (sustained[channel]) {
            messages.push_back(packMessage(kControlChange | channel, kSustain, 0));
        }
    }
    return messages;
}

}  // namespace platform
