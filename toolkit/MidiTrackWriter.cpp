#include "toolkit/MidiTrackWriter.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kText = 0x01;
constexpr std::uint8_t kEndOfTrack = 0x2F;
const std::vector<std::uint8_t> kChunkStart{'M', 'T', 'r', 'k', 0, 0, 0, 0};

}  // namespace

MidiTrackWriter::MidiTrackWriter() : out(kChunkStart) {}

void MidiTrackWriter::channelMessage(std::uint32_t tick, int status, int data1, int data2) {
    delta(tick);
    out.push_back(static_cast<std::uint8_t>(status));
    out.push_back(static_cast<std::uint8_t>(data1 & 0x7F));
    // Program change and channel pressure carry one data byte.
    if ((status & 0xE0) != 0xC0) {
        out.push_back(static_cast<std::uint8_t>(data2 & 0x7F));
    }
}

void MidiTrackWriter::bytesEvent(std::uint32_t tick, int status, int metaType,
                                 const std::uint8_t* bytes, std::size_t size) {
    delta(tick);
    out.push_back(static_cast<std::uint8_t>(status));
    if (status == kMeta) {
        out.push_back(static_cast<std::uint8_t>(metaType));
    }
    variableLength(static_cast<std::uint32_t>(size));
    out.insert(out.end(), bytes, bytes + size);
}

std::vector<std::uint8_t> MidiTrackWriter::finish(std::uint32_t endTick) {
    delta(std::max(endTick, last));
    out.insert(out.end(), {kMeta, kEndOfTrack, 0});
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - kChunkStart.size());
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    std::vector<std::uint8_t> chunk(kChunkStart);
    chunk.swap(out);
    last = 0;
    return chunk;
}

// A longer gap than one delta can carry is bridged by empty text events.
void MidiTrackWriter::delta(std::uint32_t tick) {
    for (; tick - last > kMaxVariableLength; last += kMaxVariableLength) {
        variableLength(kMaxVariableLength);
        out.insert(out.end(), {kMeta, kText, 0});
    }
    variableLength(tick - last);
    last = tick;
}

void MidiTrackWriter::variableLength(std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(groups[--count] | 0x80);
    }
    out.push_back(groups[0]);
}
