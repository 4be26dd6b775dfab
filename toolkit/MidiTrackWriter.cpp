/*
 * Encodes events into track bytes as they arrive. Each event starts with the distance from the
 * previous one, so ticks must never go backwards; delta keeps the last tick, and all bytes pass
 * through put, which fills the blocks and counts the size. The order of calls is events, then end,
 * then chunkSize if wanted, then moveChunkTo, which resets the writer for another track.
 */
#include "toolkit/MidiTrackWriter.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kText = 0x01;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

void MidiTrackWriter::channelMessage(std::uint32_t tick, int status, int data1, int data2) {
    delta(tick);
    const auto data = static_cast<std::uint8_t>(data1 & 0x7F);
    // Program change and channel pressure carry one data byte.
    if ((status & 0xE0) == 0xC0) {
        put({static_cast<std::uint8_t>(status), data});
    } else {
        put({static_cast<std::uint8_t>(status), data, static_cast<std::uint8_t>(data2 & 0x7F)});
    }
}

void MidiTrackWriter::bytesEvent(std::uint32_t tick, int status, int metaType,
                                 const std::uint8_t* bytes, std::size_t count) {
    delta(tick);
    put({static_cast<std::uint8_t>(status)});
    if (status == kMeta) {
        put({static_cast<std::uint8_t>(metaType)});
    }
    // The length covers only the payload, not the status or type byte. An empty payload still
    // writes a length of 0.
    variableLength(static_cast<std::uint32_t>(count));
    put(bytes, count);
}

void MidiTrackWriter::end(std::uint32_t endTick) {
    // An earlier endTick would make the unsigned distance in delta wrap to a huge value.
    delta(std::max(endTick, last));
    put({kMeta, kEndOfTrack, 0});
}

std::size_t MidiTrackWriter::chunkSize() const {
    return kChunkHeaderBytes + size;
}

void MidiTrackWriter::moveChunkTo(std::vector<std::uint8_t>& file) {
    // The length field leaves out the eight header bytes and is written high byte first: 300
    // becomes 00 00 01 2C.
    const auto length = static_cast<std::uint32_t>(size);
    file.insert(file.end(),
                {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(length >> 24),
                 static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(length)});
    for (std::vector<std::uint8_t>& block : blocks) {
        file.insert(file.end(), block.begin(), block.end());
        // Swapping with an empty vector frees the block's memory at once, whereas clear() would
        // keep its capacity.
        std::vector<std::uint8_t>().swap(block);
    }
    blocks.clear();
    size = 0;
    last = 0;
}

// A longer gap than one delta can carry is bridged by empty text events.
void MidiTrackWriter::delta(std::uint32_t tick) {
    // A gap of exactly kMaxVariableLength still fits. One of 0x10000000 becomes a filler event
    // after 0x0FFFFFFF ticks, then a delta of 1.
    for (; tick - last > kMaxVariableLength; last += kMaxVariableLength) {
        variableLength(kMaxVariableLength);
        put({kMeta, kText, 0});
    }
    variableLength(tick - last);
    last = tick;
}

void MidiTrackWriter::variableLength(std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    // Splits off seven bits at a time, lowest first; the loop runs at least once so that 0 still
    // gives a byte. The arrays hold four groups, so the value must not exceed kMaxVariableLength.
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    std::uint8_t bytes[4];
    for (int i = 0; i < count; ++i) {
        // Reverses the groups and sets the high bit on all but the last: 480 goes out as 83 60.
        bytes[i] = groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0);
    }
    put(bytes, static_cast<std::size_t>(count));
}

void MidiTrackWriter::put(const std::uint8_t* bytes, std::size_t count) {
    size += count;
    while (count > 0) {
        if (blocks.empty() || blocks.back().size() == kBlockBytes) {
            blocks.emplace_back();
            blocks.back().reserve(kBlockBytes);
        }
        std::vector<std::uint8_t>& block = blocks.back();
        // Data may straddle blocks: with 4 bytes free, 10 bytes are stored as 4 and then 6 in a
        // new block.
        const std::size_t taken = std::min(count, kBlockBytes - block.size());
        block.insert(block.end(), bytes, bytes + taken);
        bytes += taken;
        count -= taken;
    }
}
