#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A Standard MIDI File in memory (formats 0 and 1, ticks per quarter note or SMPTE division),
// read and written here with every length checked against the bytes that hold it.
//
// Written by hand: the Debian libraries were measured and rejected, libsmf corrupting memory on
// a truncated file and portsmf crashing on a 17-byte one and timing a file without a tempo
// event at 100 bpm.
class MidiFile {
  public:
    static constexpr std::uint8_t kMeta = 0xFF;
    static constexpr std::uint8_t kSysEx = 0xF0;
    static constexpr std::uint8_t kSysExEscape = 0xF7;
    static constexpr std::uint8_t kTempo = 0x51;
    static constexpr std::uint8_t kTimeSignature = 0x58;
    static constexpr std::uint8_t kText = 0x01;
    static constexpr std::uint8_t kMarker = 0x06;
    static constexpr std::uint8_t kTrackName = 0x03;
    static constexpr std::uint8_t kEndOfTrack = 0x2F;
    // What the 32-bit offsets of the payload store reach. Below it the file's own size bounds
    // what the reader holds: every event takes two bytes of the file or more and 16 in memory,
    // and no count or length in the file is believed before its bytes are there.
    static constexpr std::size_t kMaxFileBytes = 0xFFFFFFFF;

    // A channel message (status 0x80 to 0xEF, its data bytes in data1 and data2), a SysEx
    // (status 0xF0 or 0xF7) or a meta event (status 0xFF and its type); SysEx and meta bytes
    // are held in the file's payload store. End of Track is implied, never held.
    struct Event {
        std::uint32_t tick = 0;  // from the start of its track
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
        std::uint8_t metaType = 0;
        std::uint32_t payloadOffset = 0;
        std::uint32_t payloadSize = 0;

        bool isChannelMessage() const { return status >= 0x80 && status < 0xF0; }
        int kind() const { return status & 0xF0; }
        int channel() const { return status & 0x0F; }
    };
    using Track = std::vector<Event>;

    // Whether the bytes start like a Standard MIDI File, whatever the file's name.
    static bool looksLikeMidiFile(const std::uint8_t* data, std::size_t size);

    // False with a message saying what is wrong (truncated, oversized, not a MIDI file, a
    // broken event) when the bytes are not a well-formed file; the object is then empty.
    bool read(const std::uint8_t* data, std::size_t size);
    const std::string& getError() const { return error; }
    std::vector<std::uint8_t> write() const;
    // The MThd chunk: the format, the number of tracks that follow and the division as the
    // file stores it (ticks per quarter note, or the SMPTE frames and ticks a frame).
    static std::vector<std::uint8_t> headerChunk(int format, std::size_t trackCount,
                                                 std::uint16_t division);

    int getFormat() const { return format; }
    void setFormat(int value) { format = value; }
    bool isSmpte() const { return smpteFrames != 0; }
    // Ticks per quarter note; meaningful when the division is not SMPTE.
    int getTicksPerQuarter() const { return ticksPerQuarter; }
    void setTicksPerQuarter(int ticks);
    // Frames per second (24, 25, 29.97 written as 29, 30) and ticks per frame.
    double getSmpteFramesPerSecond() const;
    int getSmpteTicksPerFrame() const { return ticksPerFrame; }

    const std::vector<Track>& getTracks() const { return tracks; }
    // Where the file ends: the latest End of Track of its tracks, silence after the last event
    // included (the last event's tick where a track has no End of Track).
    std::uint32_t getEndTick() const;
    // Adds an empty track and returns its index.
    std::size_t addTrack();
    // Events go at the end of their track, in time order.
    void addChannelMessage(std::size_t track, std::uint32_t tick, int status, int data1, int data2);
    void addMeta(std::size_t track, std::uint32_t tick, int type, const std::string& bytes);
    // The bytes a SysEx or meta event carries.
    std::string payload(const Event& event) const;

    // How many data bytes follow a channel status byte.
    static int dataBytesOf(int status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

  private:
    class Reader;

    void clear();
    // Each empty when what it read was well formed, else what is wrong with it.
    std::string readHeader(Reader& file, std::uint32_t& trackCount);
    std::string readTracks(Reader& file, std::uint32_t trackCount);
    std::string readTrack(Reader& chunk);
    // A meta or SysEx event's bytes, the meta type first.
    std::string readBytesEvent(Reader& chunk, Event& event);
    // The data bytes, after a status byte or (running status) a first data byte.
    std::string readChannelMessage(Reader& chunk, Event& event, std::uint8_t& running);
    void addPayload(Event& event, const std::uint8_t* bytes, std::size_t size);

    int format = 1;
    int ticksPerQuarter = 480;
    int smpteFrames = 0;
    int ticksPerFrame = 0;
    std::vector<Track> tracks;
    std::vector<std::uint32_t> trackEnds;
    std::vector<std::uint8_t> payloads;
    std::string error;
};
