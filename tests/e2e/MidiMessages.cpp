/*
 * Turns recordings and raw byte streams into lists of short messages that tests can compare. A
 * recording goes through recordingOf(), which keeps times and markers, and then through
 * messagesOf(), which drops them; a byte stream goes straight to the other messagesOf().
 * soundingNotes() takes either list and tells which notes were left on.
 */
#include "tests/e2e/MidiMessages.h"

#include <iomanip>
#include <set>

#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"
#include "toolkit/platform/MidiByteParser.h"

namespace platform {

void PrintTo(const ShortMessage& message, std::ostream* os) {
    *os << std::hex << std::setfill('0') << std::setw(2) << int{message.status} << ' '
        << std::setw(2) << int{message.data1} << ' ' << std::setw(2) << int{message.data2}
        << std::dec;
}

}  // namespace platform

namespace e2e {

std::optional<std::vector<RecordedEvent>> recordingOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
    MidiFile file;
    // A file with no track, or with more than one, counts as unreadable too.
    if (!file.read(bytes.data(), bytes.size()) || file.getTracks().size() != 1) {
        return std::nullopt;
    }
    std::vector<RecordedEvent> events;
    for (const MidiFile::Event& event : file.getTracks()[0]) {
        if (event.isChannelMessage()) {
            // The tick is stored as the millisecond unchanged, with no tempo worked in.
            events.push_back({event.tick, {event.status, event.data1, event.data2}, ""});
        } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kMarker) {
            // The empty message leaves status 0, which no channel message has (they start at
            // 0x80); messagesOf() tells markers by it.
            events.push_back({event.tick, {}, file.payload(event)});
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
    platform::MidiByteParser parser;
    std::vector<MidiMessage> messages;
    for (const std::uint8_t byte : bytes) {
        // The parser gives a message on the byte that completes one and nothing on the others, so
        // an unfinished message at the end is left out.
        if (const auto message = parser.push(byte)) {
            messages.push_back(MidiMessage::fromPacked(*message));
        }
    }
    return messages;
}

std::vector<std::pair<int, int>> soundingNotes(const std::vector<MidiMessage>& messages) {
    // A set, so a key struck twice counts once and a single ending clears it: on 60, on 60, off 60
    // leaves nothing. Ending a note that is not sounding changes nothing, and the result comes out
    // ordered by channel, then key.
    std::set<std::pair<int, int>> sounding;
    for (const MidiMessage& m : messages) {
        const std::pair<int, int> note{m.channel(), m.data1};
        if (m.isNoteOn()) {
            sounding.insert(note);
        } else if (m.endsNote()) {
            sounding.erase(note);
        }
    }
    return {sounding.begin(), sounding.end()};
}

}  // namespace e2e
