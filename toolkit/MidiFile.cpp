/*
 * Turns the bytes of a Standard MIDI File into lists of events per track, and such lists back into
 * bytes. Reading passes a bounds-checked cursor from the header to the chunks and on to single
 * events; each stage returns an empty string or a message, and the first message ends the parse
 * and empties the object. SysEx and meta bytes lie in one payload store shared by all tracks, and
 * an event holds just an offset and a size into it, so it can be resolved only against the object
 * that holds it. Writing gives each track a MidiTrackWriter of its own and appends the finished
 * chunk after the header.
 */
#include "toolkit/MidiFile.h"

#include <algorithm>
#include <cstring>

#include "toolkit/MidiTrackWriter.h"

namespace {

// The largest time Event::tick can hold; readTrack() sums in 64 bits so that passing it is noticed
// instead of wrapping.
constexpr std::uint64_t kMaxTick = 0xFFFFFFFF;

std::string hexByte(int value) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // Highest byte first, and bits above the requested width are dropped: 480 (0x01E0) in two
    // bytes gives 0x01, then 0xE0.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

// A cursor over one stretch of the file that never reads past its end: every read says
// whether the bytes were there.
class MidiFile::Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t begin, std::size_t end)
        : data(data), position(begin), end(end) {}

    // Cannot wrap below zero as long as position stays at or before end, which every read here
    // checks first.
    std::size_t remaining() const { return end - position; }
    std::size_t offset() const { return position; }
    const std::uint8_t* here() const { return data + position; }

    bool byte(std::uint8_t& value) {
        if (position >= end) {
            return false;
        }
        value = data[position++];
        return true;
    }

    bool bigEndian(int bytes, std::uint32_t& value) {
        // Checked for the whole number before any byte is taken, so a failed read leaves both
        // position and value as they were.
        if (remaining() < static_cast<std::size_t>(bytes)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | data[position++];
        }
        return true;
    }

    // At most four bytes, as the file format allows.
    bool variableLength(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) {
                return false;
            }
            // Seven bits a byte, high bit set while more follow: 0x83 0x60 gives 3 * 128 + 96 =
            // 480.
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) {
                return true;
            }
        }
        // The fourth byte still announced another one.
        return false;
    }

    // The next count bytes, which this cursor passes over; there must be as many.
    Reader part(std::size_t count) {
        // Shares the data pointer and keeps absolute positions, so offset() in a message about a
        // track counts from the start of the file, not of the chunk.
        Reader inner(data, position, position + count);
        position += count;
        return inner;
    }

    bool skip(std::size_t count) {
        // Compared with what remains rather than added to position, so a huge count cannot
        // overflow the sum.
        if (remaining() < count) {
            return false;
        }
        position += count;
        return true;
    }

  private:
    const std::uint8_t* data;
    std::size_t position;
    std::size_t end;
};

bool MidiFile::looksLikeMidiFile(const std::uint8_t* data, std::size_t size) {
    // The size is tested first so that memcmp never reads past a shorter input.
    return size >= 4 && std::memcmp(data, "MThd", 4) == 0;
}

// Back to the state of a new object, except for error, which read() sets itself once it has
// finished.
void MidiFile::clear() {
    format = 1;
    ticksPerQuarter = 480;
    smpteFrames = 0;
    ticksPerFrame = 0;
    tracks.clear();
    trackEnds.clear();
    payloads.clear();
}

void MidiFile::setTicksPerQuarter(int ticks) {
    ticksPerQuarter = ticks;
    // isSmpte() goes by smpteFrames alone, so clearing it is what switches the division back to
    // ticks per quarter note.
    smpteFrames = 0;
    ticksPerFrame = 0;
}

double MidiFile::getSmpteFramesPerSecond() const {
    return smpteFrames == 29 ? 30000.0 / 1001.0 : smpteFrames;
}

bool MidiFile::read(const std::uint8_t* data, std::size_t size) {
    clear();
    std::string wrong;
    if (size > kMaxFileBytes) {
        wrong = "the file is larger than 4 GB, more than this reader holds; split it in parts";
    } else if (!looksLikeMidiFile(data, size)) {
        wrong = "not a Standard MIDI File: it does not start with MThd";
    } else {
        Reader file(data, 4, size);
        std::uint32_t trackCount = 0;
        wrong = readHeader(file, trackCount);
        if (wrong.empty()) {
            wrong = readTracks(file, trackCount);
        }
    }
    if (!wrong.empty()) {
        // Drops the header values and tracks taken in before the fault was found.
        clear();
    }
    error = wrong;
    return wrong.empty();
}

std::string MidiFile::readHeader(Reader& file, std::uint32_t& trackCount) {
    std::uint32_t headerLength = 0;
    std::uint32_t fileFormat = 0;
    std::uint32_t division = 0;
    // The order of these tests is the order of the fields. The three 16-bit fields take 6 bytes; a
    // longer header is accepted and its rest passed over, so a length of 8 skips 2.
    if (!file.bigEndian(4, headerLength) || headerLength < 6 || file.remaining() < headerLength ||
        !file.bigEndian(2, fileFormat) || !file.bigEndian(2, trackCount) ||
        !file.bigEndian(2, division) || !file.skip(headerLength - 6)) {
        return "the MThd header is cut short; the file is truncated";
    }
    if (fileFormat > 1) {
        return "format " + std::to_string(fileFormat) +
               " is not supported; save the file as format 0 or 1";
    }
    if (fileFormat == 0 && trackCount != 1) {
        return "a format 0 file must hold one track, this one declares " +
               std::to_string(trackCount);
    }
    format = static_cast<int>(fileFormat);
    // The top bit marks an SMPTE division: the high byte is the negated frame rate, the low byte
    // the ticks per frame. 0xE728 gives 256 - 231 = 25 frames of 40 ticks.
    if (division & 0x8000) {
        smpteFrames = 256 - static_cast<int>(division >> 8);
        ticksPerFrame = static_cast<int>(division & 0xFF);
        if (smpteFrames != 24 && smpteFrames != 25 && smpteFrames != 29 && smpteFrames != 30) {
            return "the SMPTE division gives " + std::to_string(smpteFrames) +
                   " frames per second; only 24, 25, 29 and 30 exist";
        }
    } else {
        ticksPerQuarter = static_cast<int>(division);
    }
    return (isSmpte() ? ticksPerFrame : ticksPerQuarter) == 0 ? "the division is zero ticks" : "";
}

std::string MidiFile::readTracks(Reader& file, std::uint32_t trackCount) {
    // Counts the tracks stored, not the chunks passed, so a chunk of another kind does not use up
    // one of the declared tracks. Each round takes at least 8 bytes or fails, so the loop ends;
    // bytes after the last declared track are not looked at.
    while (tracks.size() < trackCount) {
        std::uint32_t length = 0;
        // Taken before the skip moves the cursor on, and read only after the skip has shown that
        // four bytes are there.
        const std::uint8_t* id = file.here();
        if (!file.skip(4) || !file.bigEndian(4, length) || file.remaining() < length) {
            return "the file ends inside track " + std::to_string(tracks.size() + 1) + " of " +
                   std::to_string(trackCount) + "; it is truncated";
        }
        Reader chunk = file.part(length);
        // Chunks of other kinds are allowed and carry nothing for us.
        if (std::memcmp(id, "MTrk", 4) != 0) {
            continue;
        }
        // Added before parsing because readTrack() writes to the last track; the size is then also
        // the track's number, from 1, for the message below.
        addTrack();
        const std::string wrong = readTrack(chunk);
        if (!wrong.empty()) {
            return "track " + std::to_string(tracks.size()) + ": " + wrong;
        }
    }
    return "";
}

std::string MidiFile::readTrack(Reader& chunk) {
    std::uint64_t tick = 0;
    // Running status is kept across meta and SysEx events: a data byte there can only mean
    // the status before them, and files written that way exist.
    std::uint8_t running = 0;
    while (chunk.remaining() > 0) {
        std::uint32_t delta = 0;
        Event event;
        if (!chunk.variableLength(delta) || !chunk.byte(event.status)) {
            return "an event is cut short at byte " + std::to_string(chunk.offset());
        }
        tick += delta;
        if (tick > kMaxTick) {
            return "its times run beyond 2^32 ticks";
        }
        event.tick = static_cast<std::uint32_t>(tick);
        // Set before the kind of event is known, so that End of Track counts too: a last note at
        // 960 and an End of Track at 1920 leave 1920 here.
        trackEnds.back() = event.tick;
        const bool carriesBytes =
            event.status == kMeta || event.status == kSysEx || event.status == kSysExEscape;
        const std::string wrong =
            carriesBytes ? readBytesEvent(chunk, event) : readChannelMessage(chunk, event, running);
        // metaType stays 0 for everything but meta events. End of Track returns the empty string
        // without being stored, and whatever follows it in the chunk is ignored.
        if (!wrong.empty() || event.metaType == kEndOfTrack) {
            return wrong;
        }
        tracks.back().push_back(event);
    }
    // A track whose bytes run out without an End of Track is accepted.
    return "";
}

std::string MidiFile::readBytesEvent(Reader& chunk, Event& event) {
    const bool meta = event.status == kMeta;
    std::uint32_t length = 0;
    // Only a meta event has a type byte before its length; a SysEx goes straight to the length.
    if ((meta && !chunk.byte(event.metaType)) || !chunk.variableLength(length) ||
        chunk.remaining() < length) {
        return std::string("a ") + (meta ? "meta" : "SysEx") + " event is cut short at byte " +
               std::to_string(chunk.offset());
    }
    // Copied before the skip, while here() still points at the first payload byte.
    addPayload(event, chunk.here(), length);
    chunk.skip(length);
    return "";
}

std::string MidiFile::readChannelMessage(Reader& chunk, Event& event, std::uint8_t& running) {
    // 0xF0, 0xF7 and 0xFF went to readBytesEvent(), so this refuses the remaining system statuses,
    // 0xF1 to 0xFE.
    if (event.status > 0xF0) {
        return "status " + hexByte(event.status) + " at byte " +
               std::to_string(chunk.offset() - 1) + " cannot stand in a MIDI file";
    }
    std::uint8_t data[2] = {0, 0};
    int given = 0;
    // Running status: the byte read as a status is really the first data byte. After 90 3C 64, the
    // bytes 3E 64 are taken as 90 3E 64.
    if (event.status < 0x80) {
        if (running == 0) {
            return "a data byte with no status before it at byte " +
                   std::to_string(chunk.offset() - 1);
        }
        data[given++] = event.status;
        event.status = running;
    }
    running = event.status;
    // Starts at 1 when running status has already supplied a byte. Statuses 0xC0 to 0xDF take one
    // data byte, and data2 then stays 0.
    for (; given < dataBytesOf(event.status); ++given) {
        if (!chunk.byte(data[given])) {
            return "a channel message is cut short at byte " + std::to_string(chunk.offset());
        }
        if (data[given] > 0x7F) {
            return "a data byte above 127 at byte " + std::to_string(chunk.offset() - 1);
        }
    }
    event.data1 = data[0];
    event.data2 = data[1];
    return "";
}

std::size_t MidiFile::addTrack() {
    // tracks and trackEnds share their index and must grow together.
    tracks.emplace_back();
    trackEnds.push_back(0);
    return tracks.size() - 1;
}

std::uint32_t MidiFile::getEndTick() const {
    std::uint32_t end = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // A track built by the add methods keeps an end of 0, so its last event's tick decides;
        // only the last event is looked at, which relies on time order.
        end = std::max({end, trackEnds[t], tracks[t].empty() ? 0 : tracks[t].back().tick});
    }
    return end;
}

void MidiFile::addChannelMessage(std::size_t track, std::uint32_t tick, int status, int data1,
                                 int data2) {
    Event event;
    event.tick = tick;
    event.status = static_cast<std::uint8_t>(status);
    // Data is cut to seven bits, not clamped: 128 becomes 0. The track must exist, or at() throws.
    event.data1 = static_cast<std::uint8_t>(data1 & 0x7F);
    event.data2 = static_cast<std::uint8_t>(data2 & 0x7F);
    tracks.at(track).push_back(event);
}

void MidiFile::addMeta(std::size_t track, std::uint32_t tick, int type, const std::string& bytes) {
    Event event;
    event.tick = tick;
    event.status = kMeta;
    event.metaType = static_cast<std::uint8_t>(type);
    addPayload(event, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    tracks.at(track).push_back(event);
}

void MidiFile::addPayload(Event& event, const std::uint8_t* bytes, std::size_t size) {
    // The offset is the store's size before the insert. The bytes must not come from payloads
    // itself, as growing it may move them.
    event.payloadOffset = static_cast<std::uint32_t>(payloads.size());
    event.payloadSize = static_cast<std::uint32_t>(size);
    payloads.insert(payloads.end(), bytes, bytes + size);
}

std::string MidiFile::payload(const Event& event) const {
    return std::string(payloads.begin() + event.payloadOffset,
                       payloads.begin() + event.payloadOffset + event.payloadSize);
}

std::vector<std::uint8_t> MidiFile::headerChunk(int format, std::size_t trackCount,
                                                std::uint16_t division) {
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    putBigEndian(out, 6, 4);
    putBigEndian(out, static_cast<std::uint32_t>(format), 2);
    putBigEndian(out, static_cast<std::uint32_t>(trackCount), 2);
    putBigEndian(out, division, 2);
    return out;
}

std::vector<std::uint8_t> MidiFile::write() const {
    // The reverse of readHeader(): 25 frames of 40 ticks become 231 * 256 + 40 = 0xE728.
    const int division = isSmpte() ? (256 - smpteFrames) << 8 | ticksPerFrame : ticksPerQuarter;
    std::vector<std::uint8_t> out =
        headerChunk(format, tracks.size(), static_cast<std::uint16_t>(division));
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        MidiTrackWriter writer;
        for (const Event& event : tracks[t]) {
            if (event.isChannelMessage()) {
                writer.channelMessage(event.tick, event.status, event.data1, event.data2);
            } else {
                writer.bytesEvent(event.tick, event.status, event.metaType,
                                  payloads.data() + event.payloadOffset, event.payloadSize);
            }
        }
        writer.end(trackEnds[t]);
        writer.moveChunkTo(out);
    }
    return out;
}
