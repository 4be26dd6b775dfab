// Linked into every Windows program, before main runs.
//
// Its standard input, output and error, and every file it opens without saying otherwise, are
// binary, as on Linux: the programs write the same bytes on both systems (a Windows console
// shows a line feed alone as a new line), and no MIDI byte stream ever has its 0x0A turned into
// 0x0D 0x0A.
//
// On a console, each output operation goes out in one write: the C library writes an
// unbuffered stream a byte at a time, and the console shows the bytes of a UTF-8 character
// (the menus' box shapes) that come in separate writes as three wrong ones.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <iostream>

namespace {

struct StandardStreams {
    StandardStreams() {
        _fmode = _O_BINARY;
        for (int fd = 0; fd <= 2; ++fd) {
            _setmode(fd, _O_BINARY);
        }
        for (FILE* stream : {stdout, stderr}) {
            if (_isatty(_fileno(stream))) {
                setvbuf(stream, nullptr, _IOFBF, BUFSIZ);
            }
        }
        if (_isatty(_fileno(stdout))) {
            std::cout << std::unitbuf;
        }
    }

    std::ios_base::Init iostreams;  // std::cout is there before this object uses it
};

const StandardStreams standardStreams;

}  // namespace
