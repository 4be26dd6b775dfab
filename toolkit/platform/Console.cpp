#include "toolkit/platform/Console.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "toolkit/platform/ConsoleInput.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace platform {

namespace {

// A wait for input wakes this often to see whether a signal asked the program to end; the wait
// alone could miss a signal that lands just before it starts waiting.
constexpr int kSignalCheckMs = 100;

bool isSpace(unsigned char byte) {
    return std::isspace(byte) != 0;
}

// The number the word starts with (a sign, digits); with whole, the word must be that number.
bool parseInt(const std::string& word, int& value, bool whole) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || (whole && *end != '\0') || errno == ERANGE || number < INT_MIN ||
        number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

struct Console::State {
    State(int inputFd, bool keyMode) : input(inputFd, keyMode) {}

    void readAvailable() {
        if (!input.readAvailable(pending)) {
            ended = true;
        }
    }

    // Waits until at least one byte is pending.
    ReadResult fill() {
        while (pending.empty()) {
            if (pendingSignal() != 0) {
                return ReadResult::Interrupted;
            }
            if (ended) {
                // Ctrl-D on a terminal ends one read, not the keyboard.
                ended = !input.isKeyboard();
                return ReadResult::EndOfInput;
            }
            if (input.readable(kSignalCheckMs)) {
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

    ConsoleInput input;
    std::string pending;
    bool ended = false;
};

Console& Console::standardInput() {
    ConsoleInput::catchEndingSignals();
    static Console console(ConsoleInput::kStandardInput);
    return console;
}

Console& Console::standardLines() {
    ConsoleInput::catchEndingSignals();
    static Console console(ConsoleInput::kStandardInput, false);
    return console;
}

Console::Console(int inputFd, bool keyMode) : state(std::make_unique<State>(inputFd, keyMode)) {}

// Defined where State is complete; the state gives the terminal back as it goes.
Console::~Console() = default;

bool Console::keyWaiting(int waitMs) {
    if (!state->pending.empty()) {
        return true;
    }
    if (state->ended) {
        sleepMilliseconds(waitMs);  // nothing more will come: only the time is waited for
    } else if (state->input.readable(waitMs)) {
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
    return readNumberWord(value, true);
}

Console::ReadResult Console::readLeadingInt(int& value) {
    return readNumberWord(value, false);
}

Console::ReadResult Console::readNumberWord(int& value, bool whole) {
    std::string word;
    const ReadResult result = readWord(word);
    if (result != ReadResult::Ok) {
        return result;
    }
    return parseInt(word, value, whole) ? ReadResult::Ok : ReadResult::NotANumber;
}

Console::ReadResult Console::readWord(std::string& word) {
    word.clear();
    state->input.useLineMode();
    ReadResult result = state->skipSpace();
    if (result == ReadResult::Ok) {
        result = state->collectWord(word);
    }
    state->input.useKeyMode();
    return result;
}

void Console::waitForInput(double deadline) {
    if (state->pending.empty()) {
        state->input.waitWithWakeup(deadline, state->ended);
    }
}

int Console::pendingSignal() {
    return ConsoleInput::pendingSignal();
}

}  // namespace platform
