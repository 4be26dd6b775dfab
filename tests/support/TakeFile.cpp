#include "tests/support/TakeFile.h"

#include <cmath>

#include "toolkit/MidiFile.h"

namespace testsupport {

std::vector<std::uint8_t> takeFile(const std::string& piece, const std::vector<double>& beatMs) {
    // 500 ticks a quarter at the default 120 bpm: a tick a millisecond.
    MidiFile file;
    file.setTicksPerQuarter(500);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kMarker, piece);
    for (std::size_t i = 0; i < beatMs.size(); ++i) {
        file.addMeta(track, static_cast<std::uint32_t>(std::lround(beatMs[i])), MidiFile::kMarker,
                     "beat " + std::to_string(i + 1));
    }
    return file.write();
}

}  // namespace testsupport
