#include "tools/batonsim/MidiByteWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

MidiByteWriter::~MidiByteWriter() {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool MidiByteWriter::open(const std::string& path) {
    struct stat info;
    const bool fifo = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    // Holding a FIFO open for reading too means the open never waits for the other side, and
    // what is sent before it arrives waits in the pipe.
    const int flags = fifo ? O_RDWR : O_WRONLY | O_CREAT | O_APPEND;
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    return fd >= 0;
}

void MidiByteWriter::send(const MidiMessage& message) {
    const std::uint8_t bytes[3] = {message.status, message.data1, message.data2};
    ssize_t written;
    do {
        written = ::write(fd, bytes, sizeof bytes);
    } while (written < 0 && errno == EINTR);
}
