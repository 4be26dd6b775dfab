// Rehearsal, in this process: where m and z start and how the first beat then plays, a
// preparatory beat against none, and how exactly a take read back through the tempo map that
// tempoplot --tempo-map writes puts its notes and bar lines.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "tests/support/InProcessPlayer.h"
#include "conductor/score/MidiToScore.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"
#include "toolkit/Recording.h"
#include "tools/tempoplot/LedTempoMap.h"

namespace figures {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::InProcessPlayer;
using Mode = InProcessPlayer::Mode;
using Source = InProcessPlayer::Source;

// With these values a key names its bar. Bar 1 opens on keys 24 to 27 and bar 24 on 116 to 119,
// all below the 124 of the other beats; from bar 26 on, the opening keys would reach 124 and the
// two could no longer be told apart.
constexpr int kQuarter = 480;
constexpr int kBars = 24;

// Bars of 4/4 at 120 bpm: the first beat of bar b four sixteenths, keys 20 + 4b on, and each
// other beat two eighths of key 124.
Bytes sixteenthsPiece() {
    // No tempo event is added, so the MIDI default of 500,000 microseconds a quarter holds, which
    // is 120 bpm.
    MidiFile file;
    file.setTicksPerQuarter(kQuarter);
    const std::size_t track = file.addTrack();
    for (int bar = 1; bar <= kBars; ++bar) {
        const auto start = static_cast<std::uint32_t>((bar - 1) * 4 * kQuarter);
        for (int k = 0; k < 4; ++k) {
            // A sixteenth is 480 / 4 = 120 ticks, 125 ms at 120 bpm. Each note ends on the tick
            // where the next begins.
            const std::uint32_t on = start + k * kQuarter / 4;
            file.addChannelMessage(track, on, 0x90, 20 + 4 * bar + k, 80);
            file.addChannelMessage(track, on + kQuarter / 4, 0x80, 20 + 4 * bar + k, 0);
        }
        // Counted in eighths from the bar line; 0 and 1 are the beat the sixteenths fill, so 2 to
        // 7 cover beats two to four.
        for (int e = 2; e < 8; ++e) {
            const std::uint32_t on = start + e * kQuarter / 2;
            file.addChannelMessage(track, on, 0x90, 124, 80);
            file.addChannelMessage(track, on + kQuarter / 2, 0x80, 124, 0);
        }
    }
    return file.write();
}

Bytes converted(const Bytes& midiFile) {
    MidiFile file;
    file.read(midiFile.data(), midiFile.size());
    Bytes score;
    MidiToScore({}).convert(file, score);
    return score;
}

// Three beats of bar 1 struck at 120 bpm, then m 20 and z, and bar 20's first beat struck.
void startMeasure(Source source, const std::string& label, ResultTable& table) {
    const Bytes piece = sixteenthsPiece();
    InProcessPlayer player(source == Source::MidiFile ? piece : converted(piece), Mode::Exact, {},
                           source);
    player.play({1000, 1500, 2000}, 2200);
    // The onsets pile up over both calls of play, so this count is the index of the first note
    // heard after the restart.
    const std::size_t before = player.onsets().size();
    // The start measure is set before the score starts, within one command, so the start already
    // finds it.
    player.command([](ScorePlayer& p) {
        p.setStartMeasure(20);
        p.startScore();
    });
    player.play({3000, 3500}, 3400);
    Samples apart;
    const std::vector<InProcessPlayer::Onset>& onsets = player.onsets();
    // Four sixteenths have three gaps. Starting at before + 1 leaves out the gap across the
    // restart, and the size check copes with a run that sounded fewer notes.
    for (std::size_t i = before + 1; i < before + 4 && i < onsets.size(); ++i) {
        apart.add(onsets[i].time - onsets[i - 1].time);
    }
    // Undoes the key numbering: bar 20 opens on key 100, and (100 - 20) / 4 = 20. Integer division
    // gives the same bar for all four sixteenths. The repeated key 124 would show as 26, beyond
    // the last bar, and 0 means that nothing sounded.
    const int bar = onsets.size() > before ? (onsets[before].key - 20) / 4 : 0;
    table.add("m 20, z: first beat's sixteenths apart, " + label, "ms", apart,
              "written 125; first bar heard " + std::to_string(bar));
}

// Four bars of eighths at 120 bpm struck every 750 ms: the first bar's notes apart.
void firstBar(bool prepare, ResultTable& table) {
    MidiFile file;
    file.setTicksPerQuarter(kQuarter);
    const std::size_t track = file.addTrack();
    for (int e = 0; e < 32; ++e) {
        file.addChannelMessage(track, std::uint32_t(e * kQuarter / 2), 0x90, 60 + e % 12, 80);
        file.addChannelMessage(track, std::uint32_t((e + 1) * kQuarter / 2), 0x80, 60 + e % 12, 0);
    }
    InProcessPlayer player(file.write(), Mode::Exact, {}, Source::MidiFile);
    // The command goes in before the first strike is played, so the beat is chosen by the time
    // conducting begins.
    if (prepare) {
        player.command([](ScorePlayer& p) {
            p.usePreparatoryBeat();
            p.startScore();
        });
    }
    std::vector<double> strikes;
    // Strikes at 1000, 1750 and so on to 4750 ms. A bar has four beats, so six strikes cover the
    // first bar even when one of them goes to the preparatory beat.
    for (int k = 0; k < 6; ++k) {
        strikes.push_back(1000 + 750 * k);
    }
    player.play(strikes, strikes.back() + 400);
    Samples apart;
    std::string each;
    const std::vector<InProcessPlayer::Onset>& onsets = player.onsets();
    // The first bar has eight eighths, hence seven gaps. A beat of 750 ms puts them 375 ms apart,
    // against 250 ms as written.
    for (std::size_t i = 1; i < 8 && i < onsets.size(); ++i) {
        apart.add(onsets[i].time - onsets[i - 1].time);
        each +=
            (i == 1 ? "" : ", ") + std::to_string(std::lround(onsets[i].time - onsets[i - 1].time));
    }
    table.add(std::string("first bar's eighths apart at 750 ms strikes, ") +
                  (prepare ? "--prepare" : "no upbeat"),
              "ms", apart, "led 375: " + each);
}

// Reads the raw bytes, white space included. A file that does not open gives an empty result and
// no exception.
Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Times come track by track, not sorted over the whole file. Only channel messages count, so tempo
// and other meta events do not shift the positions by which tempoMap pairs two files.
std::vector<double> channelTimes(const MidiFile& file) {
    const MidiTempoMap times(file);
    std::vector<double> ms;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.isChannelMessage()) {
                ms.push_back(times.milliseconds(event.tick));
            }
        }
    }
    return ms;
}

// The chorale's take in the repository, conducted by the real conductor.
void tempoMap(ResultTable& table) {
    const Bytes bytes = fileBytes(std::string(KOVEX_SOURCE_DIR) + "/docs/chorale-take.mid");
    MidiFile take;
    Recording recording;
    LedTempoMap map;
    // The checks run left to right, so the map is built only from a take and a recording that both
    // read. A failure leaves a row without samples and returns, so the bench carries on.
    if (!take.read(bytes.data(), bytes.size()) || !recording.read(bytes) ||
        !map.build(take, recording)) {
        table.add("tempo map: an event from where it sounded", "ms", Samples(),
                  "docs/chorale-take.mid did not read");
        return;
    }
    const std::vector<double> sounded = channelTimes(take);
    const std::vector<double> mapped = channelTimes(map.getFile());
    const double start = map.getStartMs();
    Samples errors;
    // Events are paired by position, which relies on both files holding their channel messages in
    // the same order. The mapped file's times count from start, so start is added back: with start
    // 1500, an event that sounded at 2100 and is mapped to 598 is 2 ms off. Events before start
    // are left out.
    for (std::size_t i = 0; i < sounded.size() && i < mapped.size(); ++i) {
        if (sounded[i] >= start) {
            errors.add(std::fabs(mapped[i] + start - sounded[i]));
        }
    }
    table.add("tempo map: an event from where it sounded", "ms", errors,
              std::to_string(errors.size()) + " events of the chorale's take, " +
                  std::to_string(recording.beatCount()) + " beats");
}

}  // namespace

// The setup goes unused because the players run inside this process and no program is launched.
void rehearsal(const measure::Setup& /*setup*/, ResultTable& table) {
    startMeasure(Source::Score, "score written by hand (the z it always had)", table);
    startMeasure(Source::MidiFile, "MIDI piece", table);
    firstBar(false, table);
    firstBar(true, table);
    tempoMap(table);
}

}  // namespace figures
