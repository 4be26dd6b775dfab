/*
 * Assembles short messages from a byte stream, returning one whenever a byte completes it. The
 * status outlives a channel message, so data bytes alone can form the next: 90 3C 64 3E 64 gives
 * two note messages. Data without a status, or inside an exclusive dump, is discarded.
 */
#include "toolkit/platform/MidiByteParser.h"

#include "toolkit/platform/ShortMessage.h"

namespace platform {

std::optional<std::uint32_t> MidiByteParser::push(std::uint8_t byte) {
    // Real-time bytes may fall inside another message, so they pass through without touching its
    // state.
    if (byte >= 0xF8) {
        return byte;
    }
    return byte >= 0x80 ? pushStatus(byte) : pushData(byte);
}

std::optional<std::uint32_t> MidiByteParser::pushStatus(std::uint8_t byte) {
    // Any status ends an exclusive dump and drops an unfinished message.
    inExclusive = byte == 0xF0;
    status = 0;
    received = 0;
    const int count = dataByteCount(byte);
    if (count == 0) {
        return byte;
    }
    if (count > 0) {
        status = byte;
        expected = count;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> MidiByteParser::pushData(std::uint8_t byte) {
    if (inExclusive || status == 0) {
        return std::nullopt;
    }
    data[received++] = byte;
    if (received < expected) {
        return std::nullopt;
    }
    const std::uint32_t message = packMessage(status, data[0], expected == 2 ? data[1] : 0);
    received = 0;
    if (status >= 0xF0) {
        // System common messages have no running status.
        status = 0;
    }
    return message;
}

}  // namespace platform
