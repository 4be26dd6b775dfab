#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A real program binary run in a pseudo-terminal of its own, as a person at a terminal runs it:
// the test types keys, waits for text on the screen and collects the exit status. Output line
// ends reach the screen as the program wrote them (no carriage returns added).
class PtyProgram {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the binary with the arguments in the folder, with the variables added to (or
    // replacing those of) the test's own environment.
    PtyProgram(const std::string& binary, const Environment& environment, const std::string& folder,
               const std::vector<std::string>& arguments = {});
    // A program still running is killed.
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    void type(const std::string& keys);
    // Waits until the program reads whole lines from the terminal, as its prompts do, so that
    // what is typed next is taken as line input (an end-of-input key included) and not as keys.
    bool waitForLineInput(int timeoutMs = 20000);
    // Waits for the text to appear on the screen after the text that the previous successful
    // wait found, and moves past it: a series of waits checks that texts come in order.
    bool waitForText(const std::string& text, int timeoutMs = 20000);
    // Everything the program has printed so far.
    const std::string& screen();
    // Waits for the program to end: its exit status, 128 plus the signal number when a signal
    // killed it, or -1 when it is still running after the time.
    int waitForExit(int timeoutMs = 20000);
    void sendSignal(int number);
    // The processor time the program has used so far, user and system, from /proc.
    double cpuSeconds() const;
    // How often the program's main thread has gone to sleep of its own accord so far (its
    // voluntary context switches, from /proc): each wait that ended is one.
    long mainThreadSleeps() const;

    // The terminal's settings before the program started, and as they are now.
    const termios& initialSettings() const { return initial; }
    termios currentSettings() const;

  private:
    void readOutput(int timeoutMs);

    pid_t pid = -1;
    int master = -1;
    int slave = -1;
    termios initial{};
    std::string output;
    std::size_t searchFrom = 0;
    int exitStatus = -1;
};

}  // namespace e2e
