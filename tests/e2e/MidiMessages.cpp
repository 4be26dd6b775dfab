#include "tests/e2e/MidiMessages.h"

#include <set>

#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"

namespace e2e {

namespace {

int messageLength(int status) {
    if (status >= 0xf0) {
        return status == 0xf2 ? 3 : (status == 0xf1 || status == 0xf3) ? 2 : 1;
    }
    return (status & 0xe0) == 0xc0 ? 2 : 3;
}

}  // namespace

std::optional<std::vector<RecordedEvent>> recordingOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
    MidiFile file;
    if (!file.read(bytes.data(), bytes.size()) || file.getTracks().size() != 1) {
        return std::nullopt;
    }
    std::vector<RecordedEvent> events;
    for (const MidiFile::Event& event : file.getTracks()[0]) {
        if (event.isChannelMessage()) {
            events.push_back({event.tick, {event.status, event.data1, event.data2}, ""});
        } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kMarker) {
            events.push_back({event.tick, {0, 0, 0}, file.payload(event)});
        }
    }
    return events;
}

std::vector<MidiMessage> messagesOf(const std::vector<RecordedEvent>& recording) {
    std::vector<MidiMessage> messages;
    for (const RecordedEvent& event : recording) {
        if (event.message.status != 0) {
            messages.push_back(event.message);
        }
    }
    return messages;
}

std::vector<MidiMessage> messagesOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<MidiMessage> messages;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int length = messageLength(bytes[i]);
        if (i + length > bytes.size()) {
            break;
        }
        messages.push_back(
            {bytes[i], length > 1 ? bytes[i + 1] : 0, length > 2 ? bytes[i + 2] : 0});
        i += length;
    }
    return messages;
}

std::vector<std::pair<int, int>> soundingNotes(const std::vector<MidiMessage>& messages) {
    std::set<std::pair<int, int>> sounding;
    for (const MidiMessage& m : messages) {
        const std::pair<int, int> note{m.status & 0x0f, m.data1};
        if (m.isNoteOn()) {
            sounding.insert(note);
        } else if (m.endsNote()) {
            sounding.erase(note);
        }
    }
    return {sounding.begin(), sounding.end()};
}

}  // namespace e2e
