#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "tests/support/TestSupport.h"

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    root = pattern;
}

std::string TempDir::pipePath(const std::string& name) const {
    return file(name);
}

ScopedEnv::ScopedEnv(const char* variable, const std::string& value) : name(variable) {
    if (const char* old = std::getenv(variable)) {
        previous = old;
    }
    ::setenv(variable, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (previous) {
        ::setenv(name.c_str(), previous->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

void makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path);
    }
}

int typedInput(const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0 ||
        ::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    ::close(fds[1]);
    return fds[0];
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), "write " + path);
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace testsupport
