#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace platform {

// The computer keyboard and the dialogs' formatted reads, over one buffered input so that keys,
// numbers and words are taken in the order they were typed. On a terminal the keys come
// unechoed and without waiting for Enter; a number or word read echoes and edits the line
// while it waits. The terminal is restored on every way out of the program.
class Console {
  public:
    enum class ReadResult { Ok, NotANumber, EndOfInput, Interrupted };

    // The console over standard input. Its first use also catches the ending signals (SIGINT,
    // SIGTERM and SIGHUP; on Windows Ctrl-C, Ctrl-Break and closing the console), so that the
    // program can leave in its own order instead of dying with notes sounding.
    static Console& standardInput();
    // Standard input as above, but with the terminal left in its own line mode, for a program
    // that reads whole lines that the terminal echoes and edits. Never used beside
    // standardInput().
    static Console& standardLines();

    explicit Console(int inputFd, bool keyMode = true);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // True when a key can be read without waiting, after waiting at most the milliseconds for
    // one to come.
    bool keyWaiting(int waitMs = 0);
    // Waits for one key code (0-255); -1 when the input has ended or a signal came.
    int readKey();
    // Skips white space and reads one word; a word that is not a number is consumed.
    ReadResult readInt(int& value);
    // Skips white space and reads one word, taking the number it starts with as a formatted
    // integer read does ("3x" is 3); the rest of the word is dropped with it.
    ReadResult readLeadingInt(int& value);
    // Skips white space and reads one word, whole, whatever its length. The line end that
    // closes the word is taken with it, so the Enter of an answer never arrives as a key.
    ReadResult readWord(std::string& word);

    // The number of the first ending signal that came, else 0.
    static int pendingSignal();

    static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();
    // The main loop's sleep between passes. Returns once a key can be read (or the input has
    // ended), the loop's wake-up has been raised since the last return (a MIDI input queued a
    // message, an ending signal came), or the counter reaches the deadline: milliseconds on the
    // scale of millisecondCounter(), to the fraction, so a wait can end between two of its
    // whole milliseconds. Returns at once when keys are already buffered or the deadline has
    // passed; a spurious return is harmless, the caller simply runs a pass.
    void waitForInput(double deadline);

  private:
    ReadResult readNumberWord(int& value, bool whole);

    // The input buffer and the terminal modes, defined in Console.cpp.
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace platform
