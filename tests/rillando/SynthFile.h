#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/MidiHistoryPort.h"

// The synthesizer port of these tests: a real stream output device that writes into a file in a
// fresh folder, with no system device probed.
struct SynthFile {
    SynthFile() { port.setOutputPort(0); }

    // The bytes the port has written since the last call.
    std::vector<int> newBytes() {
        const std::vector<std::uint8_t> all = testsupport::readFileBytes(path);
        std::vector<int> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    testsupport::TempDir dir;
    std::string path = dir.file("synth.mid");
    testsupport::ScopedEnv outputs{"KOVEX_MIDI_OUT", testsupport::streamDevices({{"synth", path}})};
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    MidiHistoryPort port;
    std::size_t seen = 0;
};
