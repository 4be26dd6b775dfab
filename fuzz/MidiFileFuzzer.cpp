// MIDI files come from every notation program and sequencer, and from anywhere else: whatever
// the bytes, the reader either refuses them or holds a file that converts to a score, renders
// back into a file it reads, and writes out again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreToMidi.h"
#include "toolkit/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile file;
    if (!file.read(data, size)) {
        return 0;
    }
    // The byte after the header also picks the beat, the beats a bar, the tick and the tick's
    // rule, as the options would.
    const int pick = size > 14 ? data[14] : 0;
    MidiToScore::Options options;
    options.meter.beatQuarters = (pick & 3) * 0.5;
    options.meter.beatsPerBar = (pick >> 2) & 3;
    options.wholeMillisecondTempo = (pick & 0x10) != 0;
    options.tickMs = pick >> 6;
    MidiToScore converter(options);
    std::vector<std::uint8_t> score;
    if (converter.convert(file, score)) {
        const std::vector<std::uint8_t> rendered = ScoreToMidi().write(score);
        MidiFile back;
        if (!back.read(rendered.data(), rendered.size())) {
            __builtin_trap();
        }
    }
    const std::vector<std::uint8_t> written = file.write();
    MidiFile again;
    if (!again.read(written.data(), written.size())) {
        __builtin_trap();
    }
    return 0;
}
