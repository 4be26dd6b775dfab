#include "toolkit/platform/ConsoleInput.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "toolkit/platform/Console.h"
#include "toolkit/platform/LoopWakeup.h"

namespace platform {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int number) {
    if (caughtSignal == 0) {
        caughtSignal = number;
    }
    // Whichever thread the signal lands on, the main loop's wait ends, even one that had not
    // yet begun when the signal came.
    LoopWakeup::shared().raise();
}

// The program leaves by its own closing steps, which reset the outputs, instead of dying on
// the spot with notes still sounding.
struct SignalCatcher {
    SignalCatcher() {
        // Built before the handler can run, so that the handler only writes to it.
        LoopWakeup::shared();
        struct sigaction action {};
        action.sa_handler = recordSignal;
        sigemptyset(&action.sa_mask);
        for (int number : {SIGINT, SIGTERM, SIGHUP}) {
            sigaction(number, &action, nullptr);
        }
    }
};

// How long from now until the counter (milliseconds of the steady clock) reads the deadline,
// to the nanosecond: a wait counted in whole milliseconds from now could end up to a
// millisecond late.
timespec timeUntil(double deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<nanoseconds>(duration<double, std::milli>(deadline)) -
                      steady_clock::now().time_since_epoch();
    if (left <= nanoseconds::zero()) {
        return timespec{0, 0};
    }
    const auto whole = duration_cast<seconds>(left);
    return timespec{static_cast<time_t>(whole.count()),
                    static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
}

}  // namespace

struct ConsoleInput::Native {
    Native(int inputFd, bool ownModes) : fd(inputFd) {
        terminal = ::isatty(fd) == 1 && ::tcgetattr(fd, &original) == 0;
        modes = terminal && ownModes;
        if (!modes) {
            return;
        }
        keyMode = original;
        keyMode.c_lflag &= ~(ICANON | ECHO);
        keyMode.c_cc[VMIN] = 1;
        keyMode.c_cc[VTIME] = 0;
        lineMode = original;
        lineMode.c_lflag |= ICANON | ECHO;
        setMode(keyMode);
    }

    ~Native() { setMode(original); }

    void setMode(const termios& mode) {
        if (modes) {
            ::tcsetattr(fd, TCSANOW, &mode);
        }
    }

    int fd;
    bool terminal = false;
    bool modes = false;  // this console sets the terminal's modes
    termios original{};
    // Keys arrive one by one, unechoed; signal keys stay on.
    termios keyMode{};
    // While a dialog waits, the answer is echoed and can be edited before Enter.
    termios lineMode{};
};

ConsoleInput::ConsoleInput(int inputFd, bool keyMode)
    : native(std::make_unique<Native>(inputFd, keyMode)) {}

ConsoleInput::~ConsoleInput() = default;

bool ConsoleInput::isKeyboard() const {
    return native->terminal;
}

void ConsoleInput::useKeyMode() {
    native->setMode(native->keyMode);
}

void ConsoleInput::useLineMode() {
    native->setMode(native->lineMode);
}

bool ConsoleInput::readable(int timeoutMs) {
    pollfd request{native->fd, POLLIN, 0};
    return ::poll(&request, 1, timeoutMs) > 0;
}

bool ConsoleInput::readAvailable(std::string& bytes) {
    char read[256];
    const ssize_t n = ::read(native->fd, read, sizeof read);
    if (n > 0) {
        bytes.append(read, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

void ConsoleInput::waitWithWakeup(double deadline, bool inputEnded) {
    LoopWakeup& wakeup = LoopWakeup::shared();
    pollfd fds[2] = {{wakeup.waitObject(), POLLIN, 0}, {native->fd, POLLIN, 0}};
    // An input that has ended stays readable for ever; it is no cause to wake.
    const nfds_t count = inputEnded ? 1 : 2;
    timespec timeout{};
    if (deadline != Console::kNoDeadline) {
        timeout = timeUntil(deadline);
    }
    const int ready =
        ::ppoll(fds, count, deadline == Console::kNoDeadline ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        wakeup.lower();
    }
}

void ConsoleInput::catchEndingSignals() {
    static SignalCatcher catcher;
}

int ConsoleInput::pendingSignal() {
    return caughtSignal;
}

}  // namespace platform
