// Linked into every Windows program: its standard input, output and error, and every file it
// opens without saying otherwise, are binary, as on Linux. The programs write the same bytes on
// both systems (a Windows console shows a line feed alone as a new line), and no MIDI byte
// stream ever has its 0x0A turned into 0x0D 0x0A.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

namespace {

struct BinaryStreams {
    BinaryStreams() {
        _fmode = _O_BINARY;
        for (int fd = 0; fd <= 2; ++fd) {
            _setmode(fd, _O_BINARY);
        }
    }
};

const BinaryStreams binaryStreams;

}  // namespace
