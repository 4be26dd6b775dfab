#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// FluidSynth as the synthesizer a test listens to, on the JACK server that JACK_DEFAULT_SERVER
// names: MIDI in on kMidiIn, sound out on kLeft and kRight. Reverb and chorus are off, since
// they keep a note sounding for seconds after it ended. Its shell reads a socket pair of ours,
// never a network socket; "quit" there ends it, a kill by process id when that does not, and it
// dies with the test process too.
class FluidSynth {
  public:
    static constexpr const char* kMidiIn = "kovex-synth:midi_00";
    static constexpr const char* kLeft = "kovex-synth:left";
    static constexpr const char* kRight = "kovex-synth:right";

    // At the server's sample rate, which FluidSynth would otherwise warn about and convert to.
    FluidSynth(int sampleRate, const std::string& logPath);
    ~FluidSynth();
    FluidSynth(const FluidSynth&) = delete;
    FluidSynth& operator=(const FluidSynth&) = delete;

  private:
    pid_t pid = -1;
    int shell = -1;
};

}  // namespace testsupport
