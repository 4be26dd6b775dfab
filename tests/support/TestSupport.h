#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + "/" + name; }
    // Where a pipe of this folder's goes: in the folder on Linux; on Windows, whose named
    // pipes live apart from files, \\.\pipe\ and a name that holds the folder's.
    std::string pipePath(const std::string& name) const;

  private:
    std::string root;
};

// Sets an environment variable for the life of the object, then restores what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name;
    std::optional<std::string> previous;
};

// A FIFO at the path. On Windows nothing is made: a named pipe is made by the end that opens
// it first.
void makeFifo(const std::string& path);
// A descriptor that reads the text and then its end, as keys typed into a pipe; the caller
// closes it.
int typedInput(const std::string& text);
// Every byte of the file; empty when it does not exist.
std::vector<std::uint8_t> readFileBytes(const std::string& path);
// Writes the bytes to the path (a FIFO must have a reader) and closes it again.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
// "name=path;name=path" for KOVEX_MIDI_IN / KOVEX_MIDI_OUT.
std::string streamDevices(std::initializer_list<std::pair<std::string, std::string>> devices);
// A Standard MIDI File of the given tracks, each the raw bytes of its events (deltas and
// events, End of Track included when the case wants it).
std::vector<std::uint8_t> midiFileBytes(int format, int division,
                                        const std::vector<std::vector<std::uint8_t>>& tracks);
// Polls the condition until it holds or the time runs out; the last answer of the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// The times the main thread of the process has gone to sleep of its own accord (its voluntary
// context switches, from /proc); -1 when the process is gone. Linux only.
long mainThreadSleeps(int pid);

// The argv (or envp) of an exec: the words' characters, then a null pointer.
std::vector<char*> execArray(std::vector<std::string>& words);

// What a program run to its end printed, and how it ended: its exit status, or -1 when it had
// to be killed because it was still running after the time.
struct ProgramRun {
    std::string out;
    std::string err;
    int status;
};
using Environment = std::vector<std::pair<std::string, std::string>>;
// Runs the binary with the arguments in the folder, standard input empty, the variables added
// to the test's own environment.
ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const Environment& environment, const std::string& folder,
                      int timeoutMs = 20000);

}  // namespace testsupport
