#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/platform/ShortMessage.h"

namespace platform {

// Failures show a message as its bytes in hexadecimal, status first.
void PrintTo(const ShortMessage& message, std::ostream* os);

}  // namespace platform

namespace e2e {

using MidiMessage = platform::ShortMessage;

// The short messages of a byte stream a program wrote to an output device.
std::vector<MidiMessage> messagesOf(const std::vector<std::uint8_t>& bytes);
// One event of a recording (conductor --record, rillando --record): a message, or a marker.
struct RecordedEvent {
    std::uint32_t ms;
    MidiMessage message;  // status 0 for a marker
    std::string marker;
};
// The events of a recording in time order; nothing when the file is not a readable MIDI file.
std::optional<std::vector<RecordedEvent>> recordingOf(const std::string& path);
// The messages of a recording, without the markers and times.
std::vector<MidiMessage> messagesOf(const std::vector<RecordedEvent>& recording);
// The notes (channel, key) that a note-on started and nothing has ended since.
std::vector<std::pair<int, int>> soundingNotes(const std::vector<MidiMessage>& messages);

}  // namespace e2e
