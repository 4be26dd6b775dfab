#pragma once

#include <unistd.h>

#include <string>

// Standard input replaced by a pipe the test types into, for the code that reads the program's
// own console. It must be in place before the console over standard input is first used.
class StandardInputPipe {
  public:
    static void type(const std::string& text) {
        const int fd = instance().writeFd;
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ::_exit(3);
        }
    }

  private:
    StandardInputPipe() {
        int fds[2];
        if (::pipe(fds) != 0 || ::dup2(fds[0], STDIN_FILENO) < 0) {
            ::_exit(3);
        }
        ::close(fds[0]);
        writeFd = fds[1];
    }
    static StandardInputPipe& instance() {
        static StandardInputPipe pipe;
        return pipe;
    }

    int writeFd = -1;
};
