#pragma once

#include <string>

#include "conductor/baton/BatonReadings.h"
#include "conductor/player/ScorePlayer.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiSender.h"

namespace testsupport {

// A score player as conductor builds it, with no MIDI system: its synthesizer and baton
// outputs are stream devices writing files of the given names in a folder of its own. The
// outputs are left to open to the user, who decides what their failure means.
struct PlayerRig {
    PlayerRig(const std::string& synthFile, const std::string& batonFile)
        : outputs("KOVEX_MIDI_OUT",
                  streamDevices({{"synth", dir.file(synthFile)}, {"baton", dir.file(batonFile)}})) {
    }

    TempDir dir;
    ScopedEnv api{"KOVEX_MIDI_API", "none"};
    ScopedEnv inputs{"KOVEX_MIDI_IN", ""};
    ScopedEnv outputs;
    MidiSender synthOut;
    MidiSender batonOut;
    BatonReadings readings;
    int currentTime = 0;
    ScorePlayer player{synthOut, batonOut, readings, currentTime};
};

}  // namespace testsupport
