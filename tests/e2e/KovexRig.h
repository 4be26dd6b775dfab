#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/PtyProgram.h"

namespace e2e {

// kovex run as a performer runs it, in a pseudo-terminal of its own, with its stage (TMPDIR)
// and its takes in the test's folder: every process it starts names the folder on its command
// line or works in it, so the test can see them all, and see them gone.
class KovexRig {
  public:
    explicit KovexRig(const std::string& folder);

    // kovex with the arguments, run in the folder; the variables given replace the rig's own
    // (a terminal of 120 columns and 40 lines, of type xterm) or are added.
    void start(const std::vector<std::string>& arguments,
               const PtyProgram::Environment& changes = {});
    PtyProgram& program() { return *kovex; }
    // The pseudo-terminal closed, as a terminal window closed.
    void closeTerminal() { kovex.reset(); }

    // "PID NAME" of every process that names the folder or works in it.
    std::vector<std::string> processes() const;
    // Types Q, waits for kovex's exit status and for every process it started to end; false,
    // with what is left in the failure, when one is still there ten seconds later.
    int quit();
    bool everythingEnded() const;

    std::string takes() const { return folder + "/takes"; }
    // The names of the files in the takes folder, in order.
    std::vector<std::string> takeFiles() const;

    // A Standard MIDI File of eight quarter notes at 120 bpm, each an organ note (the organ
    // sounds from its first sample), C4 upward, so that every strike sounds a note.
    static std::vector<std::uint8_t> hymn();

  private:
    std::string folder;
    std::unique_ptr<PtyProgram> kovex;
};

}  // namespace e2e
