/*
 * Decodes a score's bytes into events, the same way for a file as for memory, by putting both
 * behind one input stream. An event is its length, type and delta bytes, then its data; rests are
 * folded into the delta of the event after them. A read that breaks off changes neither the
 * caller's event nor the running position, though the stream itself has moved on.
 */
#include "conductor/score/ScoreReader.h"

#include <fstream>

#include "toolkit/platform/FilePaths.h"

namespace {

// A stream over bytes in memory, no copy made: scorec reads scores of a hundred megabytes.
class BytesInput : public std::istream {
  public:
    // The base is built before the buffer member exists, so it starts with none; rdbuf then
    // attaches the finished buffer and clears the error state the null pointer set.
    explicit BytesInput(const std::vector<std::uint8_t>& bytes) : std::istream(nullptr) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        buffer.over(begin, begin + bytes.size());
        rdbuf(&buffer);
    }

  private:
    // Only read from, never written through; seeks within the bytes.
    struct Buffer : std::streambuf {
        void over(char* begin, char* end) { setg(begin, begin, end); }
        pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                         std::ios_base::openmode /*which*/) override {
            char* base = from == std::ios_base::beg   ? eback()
                         : from == std::ios_base::cur ? gptr()
                                                      : egptr();
            // The offset is checked before any pointer moves: with 10 bytes and the reading at 4,
            // a seek from there may go from -4 to 6.
            if (offset < eback() - base || offset > egptr() - base) {
                return pos_type(off_type(-1));
            }
            setg(eback(), base + offset, egptr());
            return pos_type(gptr() - eback());
        }
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
            return seekoff(off_type(position), std::ios_base::beg, which);
        }
    };
    Buffer buffer;
};

}  // namespace

bool ScoreReader::open(const std::string& fileName) {
    name = fileName;
    bytes = nullptr;
    auto file = std::make_unique<std::fstream>(platform::hostPath(fileName),
                                               std::ios::in | std::ios::out | std::ios::binary);
    if (*file) {
        input = std::move(file);
    } else {
        input.reset();
    }
    return isOpen();
}

void ScoreReader::openBytes(const std::vector<std::uint8_t>& score, const std::string& fileName) {
    name = fileName;
    bytes = &score;
    input = std::make_unique<BytesInput>(score);
}

bool ScoreReader::openSameAs(const ScoreReader& other) {
    if (!other.isOpen()) {
        close();
        return false;
    }
    if (other.bytes != nullptr) {
        openBytes(*other.bytes, other.name);
        return true;
    }
    return open(other.name);
}

void ScoreReader::close() {
    name.clear();
    bytes = nullptr;
    input.reset();
}

void ScoreReader::rewind() {
    if (isOpen()) {
        // Reading to the end leaves the stream failed, and seekg would not move it until that is
        // cleared. The running position is not set back.
        input->clear();
        input->seekg(0);
    }
}

std::optional<int> ScoreReader::ticksToNextBeat() {
    if (!isOpen()) {
        return std::nullopt;
    }
    // The look ahead goes through readEvent, which moves both the stream and scorePosition, so
    // both are saved here and put back below.
    const std::streampos resume = input->tellg();
    const int position = scorePosition;
    std::optional<int> ticks;
    ScoreEvent event;
    while (!ticks && readEvent(event)) {
        if (event.type == Beat) {
            ticks = scorePosition - position;
        }
    }
    input->clear();
    input->seekg(resume);
    scorePosition = position;
    return ticks;
}

int ScoreReader::readScoreByte() {
    const int byte = input->get();
    return byte == std::char_traits<char>::eof() ? kEndOfFile : byte;
}

bool ScoreReader::readEvent(ScoreEvent& event) {
    if (!isOpen()) {
        return false;
    }
    int length = 0;
    int type = 0;
    int delta = 0;
    if (!readHeader(length, type, delta)) {
        return false;
    }
    ScoreEvent next;
    // A length byte of 1 leaves the terminating 0 of the data where the type is kept.
    next.type = length == 1 ? 0 : type;
    next.delta = delta;
    next.count = length - 1;
    if (!readData(length, next)) {
        return false;
    }
    event = next;
    scorePosition += delta;
    return true;
}

// Reads length, type and delta, passing over rests and summing their deltas.
bool ScoreReader::readHeader(int& length, int& type, int& delta) {
    delta = 0;
    length = readScoreByte();
    while (length != kEndOfFile) {
        type = readScoreByte();
        int deltaByte = readScoreByte();
        if (type == kEndOfFile || deltaByte == kEndOfFile) {
            return false;
        }
        // A delta of 300 can arrive as a rest of 255 and an event of 45. A rest is taken as three
        // bytes, so the byte after its delta is read as the next length.
        delta += deltaByte;
        if (type != Rest) {
            return true;
        }
        length = readScoreByte();
    }
    // Rests with no event after them are dropped, and their ticks are not counted.
    return false;
}

// Keeps at most kMaxData data bytes; the surplus of a longer event is read and dropped so that
// the next event starts where its length byte is.
bool ScoreReader::readData(int length, ScoreEvent& event) {
    // The length counts itself, the type and the delta: a chord with 7 data bytes has length 10.
    // Lengths below 4 carry no data.
    for (int i = 0; i < length - 3; ++i) {
        int byte = readScoreByte();
        if (byte == kEndOfFile) {
            return false;
        }
        if (i < ScoreEvent::kMaxData) {
            event.data[i] = byte;
            event.dataCount = i + 1;
        }
    }
    return true;
}
