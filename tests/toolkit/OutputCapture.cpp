/*
 * Redirection is done on the descriptor with dup2, so stdio, iostreams and direct writes all reach
 * the file.
 */
#include "OutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

void flushStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

}  // namespace

OutputCapture::OutputCapture(int fd, const std::string& file) : fd(fd), file(file) {
    // Text still buffered from before must go to the old target, or it would turn up in the
    // capture.
    flushStreams();
    savedFd = dup(fd);
    const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    dup2(target, fd);
    close(target);
}

OutputCapture::~OutputCapture() {
    flushStreams();
    dup2(savedFd, fd);
    close(savedFd);
}

std::string OutputCapture::text() const {
    flushStreams();
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}
