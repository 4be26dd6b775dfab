/*
 * Implements the system-dependent test helpers with POSIX calls: temporary folders, environment
 * variables, pipes, child programs and a look into /proc. Failing system calls in the folder, pipe
 * and file helpers throw with errno. runProgram() ties several together: it sends the child's
 * output to files in a TempDir, polls for its end with waitFor() and reads the files back with
 * readFileBytes().
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/support/TestSupport.h"

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, which then
    // holds the real folder name.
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
    // The old value is copied before setenv, which may invalidate the pointer from getenv. A
    // variable that was set but empty is kept apart from one that was not set.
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
    // The whole text is written before anyone reads, so it must fit the pipe's buffer; a longer
    // one would block here.
    if (::pipe(fds) != 0 ||
        ::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    ::close(fds[1]);
    return fds[0];
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // On a FIFO this open blocks until a reader is there. On a plain file O_APPEND adds to what it
    // holds.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    std::size_t written = 0;
    // A write may take only part of the bytes, so the rest is offered again from where it stopped.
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

std::vector<char*> execArray(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    // The pointers lead into the strings themselves, so words must outlive the array and stay
    // unchanged while it is used.
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const Environment& environment, const std::string& folder, int timeoutMs) {
    // Removed on return, after the result has been built from the two files.
    const TempDir streams;
    const std::string outPath = streams.file("out");
    const std::string errPath = streams.file("err");
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<std::string> words{binary};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ::execv(binary.c_str(), execArray(words).data());
        ::_exit(127);
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Once it returns the child, the child is
    // reaped and status is filled, so only the timeout path waits again.
    const bool ended =
        waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeoutMs);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const auto text = [](const std::string& path) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    // An exit with 3 gives 3, while a timeout or death by a signal gives -1. A child that could
    // not be set up or executed gives 127.
    return {text(outPath), text(errPath), ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

long mainThreadSleeps(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        // Matching at the start of the line keeps out nonvoluntary_ctxt_switches, which contains
        // the key.
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

}  // namespace testsupport
