#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/BatonSimulator.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/TestSupport.h"

namespace e2e {

// A case of a table of cases, shown by its name in the test's name and its failures.
struct NamedCase {
    const char* name;
};
inline std::ostream& operator<<(std::ostream& os, const NamedCase& c) {
    return os << c.name;
}

// The real conductor in a pseudo-terminal, with its stream devices in a temporary folder:
//   inputs   0 "Baton in" (a FIFO the baton writes), 1 "Other in" (a FIFO)
//   outputs  0 "Baton out", 1 "Synth", 2 "Other out" (files)
// It runs in work/, whose parent holds nothing but work/ and data/, the data directory; the
// sample scores are in work/. The baton is batonsim, when the test starts one.
class ConductorStage : public ::testing::Test {
  public:
    static constexpr const char* kStandardMidiDef = "0 0 1 1 2\n";
    static constexpr const char* kMenuBottom =
        "╚═════════════════════════════════════════════════════════════════════════════╝";

    ConductorStage();

    std::string work(const std::string& name) const { return dir.file("work/" + name); }
    std::string data(const std::string& name) const { return dir.file("data/" + name); }
    std::string parent(const std::string& name) const { return dir.file(name); }

    void startSimulator(const std::vector<std::string>& options = {});
    void start(const std::vector<std::string>& arguments = {});
    // With the program's arguments and midi.def given: at the first score's first beat (the
    // first score's heading printed), waiting for a strike, and with the calibration the baton
    // sent at start-up (when there is one) taken in.
    void startReady(const std::vector<std::string>& arguments = {},
                    const char* midiDef = kStandardMidiDef,
                    const std::string& firstHeading = "SCORE0       \n");

    std::vector<std::uint8_t> batonBytes() const;
    std::vector<MidiMessage> synthMessages() const;
    // The key of each note-on sent to the synthesizer, in order.
    std::vector<int> keysPlayed() const;
    bool waitForBatonBytes(std::size_t count);
    // What the program printed after the keys, up to the text given, which it waits for; the
    // text itself is left out. Empty when the text never came.
    std::string printedAfter(const std::string& keys, const std::string& text);

    testsupport::TempDir dir;
    // How the program reaches the system's MIDI devices, beside its stream devices: none.
    PtyProgram::Environment systemMidi{{"KOVEX_MIDI_API", "none"}};
    // Output devices after the three above, as "name=path" entries, and words that run the
    // program before its own (nsenter into a network of the test's own, setpriv as another
    // user, say), or none.
    std::string moreOutputs;
    std::vector<std::string> launcher;
    std::unique_ptr<BatonSimulator> simulator;
    std::unique_ptr<PtyProgram> program;
};

}  // namespace e2e
