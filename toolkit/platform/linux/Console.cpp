#include "toolkit/platform/Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "toolkit/platform/LoopWakeup.h"

namespace platform {

namespace {

// A wait for input wakes this often to see whether a signal asked the program to end; poll
// alone could miss a signal that lands just before it starts waiting.
constexpr int kSignalCheckMs = 100;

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

bool isSpace(unsigned char byte) {
    return std::isspace(byte) != 0;
}

// How long from now until the millisecond counter (whole milliseconds of the steady clock)
// reads the deadline, to the nanosecond: a wait counted in whole milliseconds from now could
// end up to a millisecond late.
timespec timeUntil(std::int64_t deadline) {
    using namespace std::chrono;
    const auto left = milliseconds(deadline) - steady_clock::now().time_since_epoch();
    if (left <= nanoseconds::zero()) {
        return timespec{0, 0};
    }
    const auto whole = duration_cast<seconds>(left);
    return timespec{static_cast<time_t>(whole.count()),
                    static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
}

bool parseInt(const std::string& word, int& value) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || number < INT_MIN ||
        number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

struct Console::State {
    explicit State(int inputFd) : fd(inputFd) {
        terminal = ::isatty(fd) == 1 && ::tcgetattr(fd, &original) == 0;
        if (!terminal) {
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

    ~State() {
        if (terminal) {
            setMode(original);
        }
    }

    void setMode(const termios& mode) {
        if (terminal) {
            ::tcsetattr(fd, TCSANOW, &mode);
        }
    }

    bool readable(int timeoutMs) {
        pollfd request{fd, POLLIN, 0};
        return ::poll(&request, 1, timeoutMs) > 0;
    }

    void readAvailable() {
        char bytes[256];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n > 0) {
            pending.append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended = true;
        }
    }

    // Waits until at least one byte is pending.
    ReadResult fill() {
        while (pending.empty()) {
            if (caughtSignal != 0) {
                return ReadResult::Interrupted;
            }
            if (ended) {
                // Ctrl-D on a terminal ends one read, not the keyboard.
                ended = !terminal;
                return ReadResult::EndOfInput;
            }
            if (readable(kSignalCheckMs)) {
                readAvailable();
            }
        }
        return ReadResult::Ok;
    }

    ReadResult peek(unsigned char& byte) {
        const ReadResult result = fill();
        if (result == ReadResult::Ok) {
            byte = static_cast<unsigned char>(pending.front());
        }
        return result;
    }

    void take() { pending.erase(0, 1); }

    ReadResult skipSpace() {
        unsigned char byte = 0;
        ReadResult result;
        while ((result = peek(byte)) == ReadResult::Ok && isSpace(byte)) {
            take();
        }
        return result;
    }

    ReadResult collectWord(std::string& word) {
        unsigned char byte = 0;
        ReadResult result;
        while ((result = peek(byte)) == ReadResult::Ok && !isSpace(byte)) {
            word += static_cast<char>(byte);
            take();
        }
        if (result == ReadResult::Ok && byte == '\n') {
            take();
        }
        return result == ReadResult::Interrupted ? result : ReadResult::Ok;
    }

    int fd;
    bool terminal = false;
    termios original{};
    // Keys arrive one by one, unechoed; signal keys stay on.
    termios keyMode{};
    // While a dialog waits, the answer is echoed and can be edited before Enter.
    termios lineMode{};
    std::string pending;
    bool ended = false;
};

Console& Console::standardInput() {
    static SignalCatcher catcher;
    static Console console(STDIN_FILENO);
    return console;
}

Console::Console(int inputFd) : state(std::make_unique<State>(inputFd)) {}

// Defined where State is complete; the state gives the terminal back as it goes.
Console::~Console() = default;

bool Console::keyWaiting() {
    if (state->pending.empty() && !state->ended && state->readable(0)) {
        state->readAvailable();
    }
    return !state->pending.empty();
}

int Console::readKey() {
    unsigned char byte = 0;
    if (state->peek(byte) != ReadResult::Ok) {
        return -1;
    }
    state->take();
    return byte;
}

Console::ReadResult Console::readInt(int& value) {
    std::string word;
    const ReadResult result = readWord(word);
    if (result != ReadResult::Ok) {
        return result;
    }
    return parseInt(word, value) ? ReadResult::Ok : ReadResult::NotANumber;
}

Console::ReadResult Console::readWord(std::string& word) {
    word.clear();
    state->setMode(state->lineMode);
    ReadResult result = state->skipSpace();
    if (result == ReadResult::Ok) {
        result = state->collectWord(word);
    }
    state->setMode(state->keyMode);
    return result;
}

void Console::waitForInput(std::int64_t deadline) {
    if (!state->pending.empty()) {
        return;
    }
    LoopWakeup& wakeup = LoopWakeup::shared();
    pollfd fds[2] = {{wakeup.descriptor(), POLLIN, 0}, {state->fd, POLLIN, 0}};
    // An input that has ended stays readable for ever; it is no cause to wake.
    const nfds_t count = state->ended ? 1 : 2;
    timespec timeout{};
    if (deadline != kNoDeadline) {
        timeout = timeUntil(deadline);
    }
    const int ready = ::ppoll(fds, count, deadline == kNoDeadline ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        wakeup.lower();
    }
}

int Console::pendingSignal() {
    return caughtSignal;
}

}  // namespace platform
