#pragma once

#include <memory>
#include <string>

#include "tests/e2e/PtyProgram.h"
#include "tests/support/AudioRecorder.h"
#include "tests/support/FluidSynth.h"
#include "tests/support/JackServer.h"
#include "tests/support/TestSupport.h"

namespace e2e {

// A synthesizer the test hears: a JACK dummy server of the test's own, FluidSynth on it, and a
// recorder of FluidSynth's sound. A program reaches it through the JACK port
// FluidSynth::kMidiIn, started with environment(). Times are in JACK frames, from the
// recorder's now().
class HeardSynthesizer {
  public:
    // Below this level nothing sounds; a note's first millisecond rises above it.
    static constexpr double kSilent = -80;
    // Above this level a chord or a sweep is clearly heard; their notes peak at -20 to -35.
    static constexpr double kHeard = -50;

    // FluidSynth's log goes to the folder.
    explicit HeardSynthesizer(const std::string& folder);

    // Starts it all; fails the test when something does not come up.
    void start();
    PtyProgram::Environment environment() const;

    // Milliseconds from the moment to the first sound after it, waiting a second for it;
    // infinity when nothing sounds.
    double millisecondsToSound(jack_nframes_t from);
    // Milliseconds from the moment to the last sound after it, when two and a half seconds are
    // recorded; 0 when nothing sounded, infinity when the recording did not get that far.
    double millisecondsToSilence(jack_nframes_t from);
    // The loudest level in the milliseconds before the moment.
    double peakBefore(jack_nframes_t moment, int milliseconds);
    // Waits until nothing has sounded for 200 ms.
    bool waitForSilence();

    const std::string serverName;
    testsupport::ScopedEnv serverVariable;
    testsupport::ScopedEnv noServerStarted;
    testsupport::JackServer server;
    std::unique_ptr<testsupport::AudioRecorder> recorder;

  private:
    std::string logPath;
    std::unique_ptr<testsupport::FluidSynth> synth;
};

}  // namespace e2e
