#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The operating system's side of the console: a keyboard's modes, the raw bytes of the input
// and the wait on it, and the ending signals. Each half of the layer defines it; Console keeps
// the buffer and the reading of keys and words on top.
class ConsoleInput {
  public:
    // With key mode, puts a keyboard into it: keys unechoed, without waiting for Enter.
    // Without, the keyboard's modes are left as they are.
    ConsoleInput(int inputFd, bool keyMode);
    // Gives the keyboard back as it was.
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // The program's standard input.
    static constexpr int kStandardInput = 0;

    // A keyboard rather than a pipe or a file: its end of input ends one read only.
    bool isKeyboard() const;
    void useKeyMode();
    // Echoed and editable until Enter, for a dialog's answer.
    void useLineMode();
    // Waits at most the milliseconds for something to read (or the end of the input).
    bool readable(int timeoutMs);
    // Appends what there is to read; false when the input has ended.
    bool readAvailable(std::string& bytes);
    // Until there is something to read (unless the input has ended), the loop's wake-up is
    // raised (then lowered) or the counter reaches the deadline (milliseconds, to the fraction).
    void waitWithWakeup(double deadline, bool inputEnded);

    // From the first call on, the ending signals are caught rather than ending the program.
    static void catchEndingSignals();
    // The first ending signal that came, else 0.
    static int pendingSignal();

  private:
    // The half's own state, defined in its ConsoleInput.cpp.
    struct Native;
    std::unique_ptr<Native> native;
};

}  // namespace platform
