#pragma once

#include <string>

// Sends everything written to one file descriptor (standard output or error) into a file until
// destroyed, so that a test can read what a port printed, also from the input thread.
class OutputCapture {
  public:
    OutputCapture(int fd, const std::string& file);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far.
    std::string text() const;

  private:
    int fd;
    int savedFd;
    std::string file;
};
