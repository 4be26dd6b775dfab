#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// One short message as a program wrote it to an output device.
struct MidiMessage {
    int status;
    int data1;
    int data2;
    bool isNoteOn() const { return (status & 0xf0) == 0x90 && data2 > 0; }
    bool endsNote() const {
        return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && data2 == 0);
    }
    bool operator==(const MidiMessage& other) const {
        return status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

// Whole short messages as the stream devices write them: status first, no running status.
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
