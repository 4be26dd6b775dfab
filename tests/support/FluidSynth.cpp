/*
 * Starts FluidSynth as a child process and ends it again. The constructor forks with one end of a
 * socket pair as the child's standard input and keeps the other, through which the destructor says
 * quit. Output and errors are appended to the log.
 */
#include "tests/support/FluidSynth.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace testsupport {

FluidSynth::FluidSynth(int sampleRate, const std::string& logPath) {
    // A socket rather than a pipe, so that saying "quit" to a FluidSynth that is gone already
    // is no SIGPIPE for the test.
    int shellEnds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, shellEnds) != 0) {
        throw std::runtime_error("no socket for FluidSynth's shell");
    }
    const std::string rate = std::to_string(sampleRate);
    pid = ::fork();
    // From here the child either becomes FluidSynth or leaves with 127 through _exit, which skips
    // the test's own exit handlers.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(shellEnds[0], STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(shellEnds[0]);
        ::close(shellEnds[1]);
        ::execlp("fluidsynth", "fluidsynth", "-q", "-a", "jack", "-m", "jack", "-r", rate.c_str(),
                 "-R", "0", "-C", "0", "-o", "audio.jack.id=kovex-synth", "-o",
                 "midi.jack.id=kovex-synth", KOVEX_SOUNDFONT, nullptr);
        ::_exit(127);
    }
    ::close(shellEnds[0]);
    shell = shellEnds[1];
}

FluidSynth::~FluidSynth() {
    const char quit[] = "quit\n";
    const bool asked = ::send(shell, quit, sizeof quit - 1, MSG_NOSIGNAL) == sizeof quit - 1;
    ::close(shell);
    const bool ended =
        asked && waitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5000);
    // A child that ended was already reaped by waitpid, so its number must not be signalled; a
    // killed one still has to be reaped.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace testsupport
