/*
 * Assembles single bytes into messages and hands each complete one to the handler. A status byte
 * begins a message in startMessage, and data bytes then fill it until dataLength says it is whole.
 * Progress is kept in the members, so a message may be split over several calls of feed.
 */
#include "tools/batonsim/MidiByteReader.h"

int MidiByteReader::dataLength(std::uint8_t status) {
    const int kind = status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0 || status == 0xF1 || status == 0xF3) {
        return 1;
    }
    if (kind < 0xF0 || status == 0xF2) {
        return 2;
    }
    return 0;
}

void MidiByteReader::startMessage(std::uint8_t byte) {
    inSysex = byte == 0xF0;
    // A status without data bytes is kept as 0, so that data bytes straying in after it are
    // dropped.
    status = dataLength(byte) > 0 ? byte : 0;
    received = 0;
}

void MidiByteReader::feed(std::uint8_t byte) {
    if (byte >= 0xF8) {
        return;  // real-time bytes may sit anywhere, even inside another message
    }
    if (byte >= 0x80) {
        startMessage(byte);
        return;
    }
    if (inSysex || status == 0) {
        return;
    }
    data[received++] = byte;
    if (received == dataLength(status)) {
        handler(MidiMessage{status, data[0], received == 2 ? data[1] : std::uint8_t{0}});
        // The status stays, so 90 3C 64 3E 64 gives two messages from one status byte.
        received = 0;
        // System common messages do not set a running status.
        if (status >= 0xF0) {
            status = 0;
        }
    }
}
