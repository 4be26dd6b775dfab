#include "conductor/score/ScoreReader.h"

#include "toolkit/platform/FilePaths.h"

ScoreReader::~ScoreReader() {
    close();
}

bool ScoreReader::open(const std::string& fileName) {
    close();
    name = fileName;
    file = std::fopen(platform::hostPath(fileName).c_str(), "r+b");
    return file != nullptr;
}

void ScoreReader::close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

int ScoreReader::readScoreByte() {
    int byte = std::fgetc(file);
    return byte == EOF ? kEndOfFile : byte;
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
        delta += deltaByte;
        if (type != Rest) {
            return true;
        }
        length = readScoreByte();
    }
    return false;
}

// Keeps at most kMaxData data bytes; the surplus of a longer event is read and dropped so that
// the next event starts where its length byte is.
bool ScoreReader::readData(int length, ScoreEvent& event) {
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
