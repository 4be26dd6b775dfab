/*
 * Runs batonsim as a child process that a test steers through a pipe. The constructor forks, ties
 * the child's standard input to the pipe and its output to the log, and returns only once the log
 * shows that the simulator is reading. From then on command sends it lines. The destructor closes
 * the pipe, sends SIGTERM and waits, so no zombie is left.
 */
#include "tests/e2e/BatonSimulator.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace e2e {

BatonSimulator::BatonSimulator(const std::string& fromProgram, const std::string& toProgram,
                               const std::string& logPath,
                               const std::vector<std::string>& options) {
    std::vector<std::string> words{BATONSIM_BINARY};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(fromProgram);
    words.push_back(toProgram);
    // Built before the fork, so that the child has nothing left to do but system calls.
    const std::vector<char*> argv = testsupport::execArray(words);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("no pipe for batonsim");
    }
    pid = ::fork();
    if (pid == 0) {
        // Standard output and standard error share this one descriptor, so their lines land in the
        // log in the order written.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(pipeEnds[0], STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    commands = pipeEnds[1];
    // Until batonsim has its paths open, what the program sends it is refused and lost.
    const bool ready = testsupport::waitFor([&] {
        const std::vector<std::uint8_t> log = testsupport::readFileBytes(logPath);
        return std::string(log.begin(), log.end()).find("batonsim: reading ") != std::string::npos;
    });
    if (!ready) {
        throw std::runtime_error("batonsim did not open its paths");
    }
}

BatonSimulator::~BatonSimulator() {
    ::close(commands);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

void BatonSimulator::command(const std::string& line) {
    const std::string text = line + "\n";
    // A short write counts as a failure too, since half a command would be useless.
    if (::write(commands, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("batonsim took no command");
    }
}

}  // namespace e2e
