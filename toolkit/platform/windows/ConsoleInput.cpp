#include "toolkit/platform/ConsoleInput.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "toolkit/platform/Console.h"
#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace platform {

namespace {

// The ending signals as the programs count them (their exit status is 128 and the number):
// Ctrl-C as SIGINT, Ctrl-Break as SIGBREAK, and closing the console, logging off or shutting
// down as a hang-up, as when a terminal goes away.
constexpr int kInterrupt = 2;
constexpr int kBreak = 21;
constexpr int kHangUp = 1;
// Windows ends the process once the handler of a close returns, or after five seconds: the
// handler holds on while the main thread takes its closing steps and exits.
constexpr DWORD kCloseGraceMs = 4500;

std::atomic<int> caughtSignal{0};

BOOL WINAPI recordControl(DWORD control) {
    const int number = control == CTRL_C_EVENT       ? kInterrupt
                       : control == CTRL_BREAK_EVENT ? kBreak
                                                     : kHangUp;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, number);
    LoopWakeup::shared().raise();
    // A dialog's line read would wait for Enter: it is ended, so the program can leave.
    CancelIoEx(GetStdHandle(STD_INPUT_HANDLE), nullptr);
    if (number == kHangUp) {
        Sleep(kCloseGraceMs);
    }
    return TRUE;
}

// Standard input from a pipe or a file: a pipe cannot be waited on, so a thread of its own
// reads it into a buffer and sets an event while there is something to take. The thread may
// be blocked in a read when the program ends: what it shares outlives the console.
struct StreamReader {
    StreamReader() : ready(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

    static std::shared_ptr<StreamReader> start(HANDLE input) {
        auto reader = std::make_shared<StreamReader>();
        std::thread([reader, input] { reader->run(input); }).detach();
        return reader;
    }

    void run(HANDLE input) {
        char buffer[256];
        DWORD n = 0;
        while (ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            bytes.append(buffer, n);
            SetEvent(ready);
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        SetEvent(ready);
    }

    // False once everything has been taken and the input has ended.
    bool take(std::string& into) {
        std::lock_guard<std::mutex> lock(mutex);
        into += bytes;
        bytes.clear();
        if (!ended) {
            ResetEvent(ready);
        }
        return !ended || !into.empty();
    }

    HANDLE ready;
    std::mutex mutex;
    std::string bytes;
    bool ended = false;
};

// A key typed on the console as the byte a terminal would give: Enter as a line feed.
char keyByte(const KEY_EVENT_RECORD& key) {
    return key.uChar.AsciiChar == '\r' ? '\n' : key.uChar.AsciiChar;
}

bool isCharacter(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.uChar.AsciiChar != 0;
}

}  // namespace

struct ConsoleInput::Native {
    Native(int inputFd, bool ownModes) : input(reinterpret_cast<HANDLE>(_get_osfhandle(inputFd))) {
        // The menus' box shapes are printed in UTF-8.
        originalCodePage = GetConsoleOutputCP();
        if (originalCodePage != 0) {
            SetConsoleOutputCP(CP_UTF8);
        }
        console = GetConsoleMode(input, &original) != 0;
        if (!console) {
            reader = StreamReader::start(input);
            return;
        }
        mode = original;
        modes = ownModes;
        if (!modes) {
            lineMode = original;
            return;
        }
        // Ctrl-C and Ctrl-Break stay signals; the keys come one by one, unechoed.
        keyMode = (original & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
        lineMode = original | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
        setMode(keyMode);
    }

    ~Native() {
        setMode(original);
        if (originalCodePage != 0) {
            SetConsoleOutputCP(originalCodePage);
        }
    }

    void setMode(DWORD wanted) {
        if (modes && wanted != mode) {
            SetConsoleMode(input, wanted);
            mode = wanted;
        }
    }

    // The console's handle is set while any record waits, a mouse move or a change of focus
    // too: those are taken out, so that only a key counts.
    bool keyRecordWaiting() {
        if (mode == lineMode) {
            return true;  // the line read takes the records itself
        }
        INPUT_RECORD record;
        DWORD count = 0;
        while (PeekConsoleInputA(input, &record, 1, &count) && count == 1) {
            if (isCharacter(record)) {
                return true;
            }
            ReadConsoleInputA(input, &record, 1, &count);
        }
        return false;
    }

    HANDLE waitHandle() const { return console ? input : reader->ready; }

    bool readKeys(std::string& bytes) {
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputA(input, records, 64, &count)) {
            return false;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (isCharacter(records[i])) {
                bytes.append(records[i].Event.KeyEvent.wRepeatCount,
                             keyByte(records[i].Event.KeyEvent));
            }
        }
        return true;
    }

    // One line as typed, its Enter as a line feed. Ctrl-C during the read ends it with nothing.
    bool readLine(std::string& bytes) {
        char line[512];
        DWORD n = 0;
        if (!ReadFile(input, line, sizeof line, &n, nullptr)) {
            return GetLastError() == ERROR_OPERATION_ABORTED;
        }
        std::string text(line, n);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        bytes += text;
        return n > 0;
    }

    HANDLE input;
    UINT originalCodePage = 0;
    bool console = false;
    bool modes = false;  // this console sets the keyboard's modes
    DWORD original = 0;
    DWORD keyMode = 0;
    DWORD lineMode = 0;
    DWORD mode = 0;
    std::shared_ptr<StreamReader> reader;
};

ConsoleInput::ConsoleInput(int inputFd, bool keyMode)
    : native(std::make_unique<Native>(inputFd, keyMode)) {}

ConsoleInput::~ConsoleInput() = default;

bool ConsoleInput::isKeyboard() const {
    return native->console;
}

void ConsoleInput::useKeyMode() {
    native->setMode(native->keyMode);
}

void ConsoleInput::useLineMode() {
    native->setMode(native->lineMode);
}

// Under Wine, _kbhit() never sees a key on its console; waiting on the input handle does, and
// is right on Windows too.
bool ConsoleInput::readable(int timeoutMs) {
    const std::int64_t deadline = millisecondCounter() + timeoutMs;
    for (;;) {
        const std::int64_t left = std::max<std::int64_t>(0, deadline - millisecondCounter());
        if (WaitForSingleObject(native->waitHandle(), static_cast<DWORD>(left)) != WAIT_OBJECT_0) {
            return false;
        }
        if (!native->console || native->keyRecordWaiting()) {
            return true;
        }
        if (left == 0) {
            return false;
        }
    }
}

bool ConsoleInput::readAvailable(std::string& bytes) {
    if (!native->console) {
        return native->reader->take(bytes);
    }
    return native->mode == native->lineMode ? native->readLine(bytes) : native->readKeys(bytes);
}

void ConsoleInput::waitWithWakeup(double deadline, bool inputEnded) {
    LoopWakeup& wakeup = LoopWakeup::shared();
    const HANDLE handles[2] = {static_cast<HANDLE>(wakeup.waitObject()), native->waitHandle()};
    // An input that has ended stays readable for ever; it is no cause to wake.
    const DWORD count = inputEnded ? 1 : 2;
    for (;;) {
        DWORD timeout = INFINITE;
        if (deadline != Console::kNoDeadline) {
            // Whole milliseconds, rounded up: a wait never ends before its deadline.
            timeout = static_cast<DWORD>(std::max(
                0.0, std::ceil(deadline - static_cast<double>(microsecondCounter()) / 1000.0)));
        }
        const DWORD woken = WaitForMultipleObjects(count, handles, FALSE, timeout);
        if (woken == WAIT_OBJECT_0) {
            wakeup.lower();
            return;
        }
        // Records that are not keys do not end the wait.
        if (woken != WAIT_OBJECT_0 + 1 || !native->console || native->keyRecordWaiting()) {
            return;
        }
    }
}

void ConsoleInput::catchEndingSignals() {
    static const bool caught = [] {
        // Built before the handler can run, so that the handler only sets it.
        LoopWakeup::shared();
        return SetConsoleCtrlHandler(recordControl, TRUE) != 0;
    }();
    (void)caught;
}

int ConsoleInput::pendingSignal() {
    return caughtSignal.load();
}

}  // namespace platform
