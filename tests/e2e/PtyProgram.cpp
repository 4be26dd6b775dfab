/*
 * Runs a program on the slave side of a pseudo-terminal while the test types and reads on the
 * master side. Nothing reads in the background: waitForText(), screen() and waitForExit() each
 * draw what has come through readOutput() into one growing text, and a program that prints much
 * can block between such calls. The exit status is collected once and kept, and the destructor
 * goes by it to decide whether there is still a process to kill.
 */
#include "tests/e2e/PtyProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/TestSupport.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system's time from stretching or cutting a wait.
Clock::time_point deadlineIn(int timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// The test's own environment with the variables given added or replaced, as "NAME=value".
std::vector<std::string> mergedEnvironment(const PtyProgram::Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& change : changes) {
            // The "=" belongs to the comparison: without it, a change to TERM would also drop a
            // variable such as TERMINFO.
            replaced = replaced || text.rfind(change.first + "=", 0) == 0;
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// In the child, between fork and exec: only async-signal-safe steps, then exec or _exit.
[[noreturn]] void runChild(char* const* argv, char* const* environment, const std::string& folder,
                           const std::string& terminal) {
    ::setsid();
    // setsid() left the child without a controlling terminal, so this one can become it; signals
    // from keys such as Ctrl-C then reach the program.
    const int slave = ::open(terminal.c_str(), O_RDWR);
    ::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(slave, fd);
    }
    // 126 tells a folder that cannot be entered from 127, a binary that cannot be run.
    if (::chdir(folder.c_str()) != 0) {
        ::_exit(126);
    }
    ::execve(argv[0], argv, environment);
    ::_exit(127);
}

// As shells count it: a program killed by SIGKILL, signal 9, gives 128 + 9 = 137.
int statusOf(int waitStatus) {
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

}  // namespace

PtyProgram::PtyProgram(const std::string& binary, const Environment& environment,
                       const std::string& folder, const std::vector<std::string>& arguments) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal = ::ptsname(master);
    // Kept open here too, so the screen can still be read after the program has ended.
    slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(slave, &initial);
    termios plainOutput = initial;
    plainOutput.c_oflag &= ~ONLCR;
    ::tcsetattr(slave, TCSANOW, &plainOutput);
    // Kept after the change, so the initial settings are those the program finds when it starts.
    initial = plainOutput;
    // Both arrays are built before the fork, because allocating memory in the child is not
    // async-signal-safe.
    std::vector<std::string> entries = mergedEnvironment(environment);
    const std::vector<char*> envp = testsupport::execArray(entries);
    std::vector<std::string> words{binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = testsupport::execArray(words);
    pid = ::fork();
    if (pid == 0) {
        ::close(master);
        runChild(argv.data(), envp.data(), folder, terminal);
    }
}

PtyProgram::~PtyProgram() {
    // Once the status has been collected the pid may belong to another process, so it must not be
    // signalled. A pid of -1 would signal every process the test may reach.
    if (exitStatus < 0 && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(master);
    ::close(slave);
}

void PtyProgram::type(const std::string& keys) {
    if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("typing failed");
    }
}

bool PtyProgram::waitForText(const std::string& text, int timeoutMs) {
    const auto deadline = deadlineIn(timeoutMs);
    while (true) {
        // The search comes before the look at the clock, so text that arrives with the last read
        // is still found, and a timeout of 0 still searches what was read earlier.
        const std::size_t found = output.find(text, searchFrom);
        if (found != std::string::npos) {
            searchFrom = found + text.size();
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        readOutput(20);
    }
}

const std::string& PtyProgram::screen() {
    // Takes what is waiting without waiting for more.
    readOutput(0);
    return output;
}

int PtyProgram::waitForExit(int timeoutMs) {
    const auto deadline = deadlineIn(timeoutMs);
    while (exitStatus < 0 && Clock::now() < deadline) {
        // Reading on keeps a program that is still printing from blocking on a full terminal.
        readOutput(20);
        int waitStatus = 0;
        // WNOHANG gives 0 while the program runs. Once the pid is returned the process is gone
        // from the table, so the kept status answers later calls.
        if (::waitpid(pid, &waitStatus, WNOHANG) == pid) {
            exitStatus = statusOf(waitStatus);
        }
    }
    // Picks up what was printed between the last read and the end.
    readOutput(0);
    return exitStatus;
}

void PtyProgram::sendSignal(int number) {
    ::kill(pid, number);
}

double PtyProgram::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks; the fields after it are counted from its end.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // State is field 3; user time and system time are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stol(field);
        }
    }
    // At 100 ticks a second, 250 ticks are 2.5 seconds.
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long PtyProgram::mainThreadSleeps() const {
    return testsupport::mainThreadSleeps(pid);
}

bool PtyProgram::waitForLineInput(int timeoutMs) {
    // ICANON is the terminal's line mode: set, input is handed over a line at a time; cleared, key
    // by key.
    return testsupport::waitFor([&] { return (currentSettings().c_lflag & ICANON) != 0; },
                                timeoutMs);
}

termios PtyProgram::currentSettings() const {
    termios settings{};
    ::tcgetattr(slave, &settings);
    return settings;
}

void PtyProgram::readOutput(int timeoutMs) {
    pollfd request{master, POLLIN, 0};
    while (::poll(&request, 1, timeoutMs) > 0 && (request.revents & POLLIN) != 0) {
        char bytes[4096];
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n <= 0) {
            return;
        }
        output.append(bytes, static_cast<std::size_t>(n));
        // Just the first poll waits. After that, whatever is ready is taken at once, so a call
        // returns soon after the output pauses.
        timeoutMs = 0;
    }
}

}  // namespace e2e
