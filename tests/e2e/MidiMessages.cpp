#include "tests/e2e/MidiMessages.h"

#include <set>

namespace e2e {

namespace {

int messageLength(int status) {
    if (status >= 0xf0) {
        return status == 0xf2 ? 3 : (status == 0xf1 || status == 0xf3) ? 2 : 1;
    }
    return (status & 0xe0) == 0xc0 ? 2 : 3;
}

}  // namespace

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
