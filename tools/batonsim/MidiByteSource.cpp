#include "tools/batonsim/MidiByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

MidiByteSource::~MidiByteSource() {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool MidiByteSource::open(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    regularFile = S_ISREG(info.st_mode);
    // A FIFO held open for writing too never reports an end when its writer goes away.
    const int mode = S_ISFIFO(info.st_mode) ? O_RDWR : O_RDONLY;
    fd = ::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
}

void MidiByteSource::readAvailable(MidiByteReader& reader) {
    std::uint8_t bytes[256];
    ssize_t count;
    while ((count = ::read(fd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            reader.feed(bytes[i]);
        }
    }
}
