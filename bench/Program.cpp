/*
 * Starts a program on a pseudo-terminal, gathers what it prints and reads its CPU use from /proc.
 * The constructor forks; the child becomes the program, while the parent starts a thread that
 * appends output to a locked string. That string is never cleared, so text searches cover the
 * whole run. The destructor signals the child, reaps it, and only then joins the reader and closes
 * the terminal.
 */
#include "bench/Program.h"

#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace {

// Runs in the forked child and never returns to the bench's code. _Exit skips the exit handlers
// and buffers copied from the parent, and the perror text goes to the terminal, so it shows up in
// printed().
[[noreturn]] void execute(const Program::Launch& launch) {
    if (::chdir(launch.folder.c_str()) != 0) {
        std::perror(launch.folder.c_str());
        std::_Exit(127);
    }
    for (const auto& [name, value] : launch.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(launch.binary.c_str())};
    for (const std::string& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(launch.binary.c_str(), argv.data());
    std::perror(launch.binary.c_str());
    std::_Exit(127);
}

// The first field of a thread's schedstat is the nanoseconds it has run on a CPU.
double threadCpuSeconds(const std::string& statPath) {
    // A thread that ended after the folder was listed has no file to read and counts as 0.
    std::ifstream stat(statPath);
    double nanoseconds = 0;
    stat >> nanoseconds;
    return nanoseconds * 1e-9;
}

}  // namespace

Program::Program(const Launch& launch) {
    pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        throw std::runtime_error("cannot start " + launch.binary);
    }
    if (pid == 0) {
        execute(launch);
    }
    reader = std::thread(&Program::readScreen, this);
}

Program::~Program() {
    ::kill(pid, SIGTERM);
    int status = 0;
    // Checks every 10 ms; after 300 checks SIGKILL is sent once, and the loop goes on until the
    // child is reaped.
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited == 3000) {
            ::kill(pid, SIGKILL);
        }
        ::usleep(10000);
    }
    reader.join();
    ::close(master);
}

void Program::readScreen() {
    char buffer[4096];
    for (;;) {
        // Read outside the lock, so callers can search the screen while this waits for output.
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            return;  // the terminal closes with the program
        }
        std::lock_guard<std::mutex> hold(screenLock);
        screen.append(buffer, static_cast<std::size_t>(n));
    }
}

// With terminal echo on, the keys appear in the screen text too.
void Program::type(const std::string& keys) {
    (void)!::write(master, keys.data(), keys.size());
}

// Matches do not overlap: "aa" is found twice in "aaaa". The text must not be empty, or the search
// would not advance.
int Program::countText(const std::string& text) const {
    std::lock_guard<std::mutex> hold(screenLock);
    int count = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos;
         at = screen.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

// Earlier output counts as well, so to wait for a new answer, take countText first and ask for one
// more, as followerPhase does.
bool Program::waitForText(const std::string& text, int times, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (countText(text) < times) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        ::usleep(2000);
    }
    return true;
}

long Program::mainThreadSleeps() const {
    return testsupport::mainThreadSleeps(pid);
}

double Program::cpuSeconds() const {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr) {
        return 0.0;
    }
    double total = 0.0;
    while (const dirent* entry = ::readdir(folder)) {
        // Skips "." and ".."; the other entries are thread ids.
        if (entry->d_name[0] != '.') {
            total += threadCpuSeconds(tasks + "/" + entry->d_name + "/schedstat");
        }
    }
    ::closedir(folder);
    return total;
}

std::string Program::printed() const {
    std::lock_guard<std::mutex> guard(screenLock);
    return screen;
}
