// The scores of the recorded performances (../shared/data/performances, or where
// KOVEX_PERFORMANCES points), converted as conductor converts them: their beats and bars
// against the lists of where a musician's beats are, and their notes against the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "conductor/score/BeatList.h"
#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreReader.h"
#include "conductor/score/ScoreToMidi.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path performances() {
    const char* given = std::getenv("KOVEX_PERFORMANCES");
    return given != nullptr ? fs::path(given) : fs::path(KOVEX_PERFORMANCES_DIR);
}

// Every piece's folder, in name order; none when the data is not there.
std::vector<fs::path> pieces() {
    std::vector<fs::path> found;
    std::error_code absent;
    for (const fs::directory_entry& entry : fs::directory_iterator(performances(), absent)) {
        if (fs::exists(entry.path() / "score.mid") &&
            fs::exists(entry.path() / "score-beats.txt")) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct Converted {
    MidiFile file;
    Bytes score;
    double startMs = 0;
    int tickMs = 0;
    double largestShiftMs = 0;
};

Converted convert(const fs::path& piece, const MidiToScore::Options& options) {
    Converted converted;
    std::ifstream in(piece / "score.mid", std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(converted.file.read(bytes.data(), bytes.size())) << converted.file.getError();
    MidiToScore converter(options);
    EXPECT_TRUE(converter.convert(converted.file, converted.score)) << converter.getError();
    converted.startMs = converter.getStartMs();
    converted.tickMs = converter.getTickMs();
    converted.largestShiftMs = converter.getLargestShiftMs();
    return converted;
}

BeatList listOf(const fs::path& piece) {
    BeatList list;
    EXPECT_TRUE(list.readFile((piece / "score-beats.txt").string())) << list.getError();
    return list;
}

// The score's beats at their times in the file, each a bar's first when a Measure comes
// before it.
std::vector<BeatList::Beat> beatsOf(const Converted& converted) {
    ScoreReader reader;
    reader.openBytes(converted.score);
    std::vector<BeatList::Beat> beats;
    bool bar = false;
    for (ScoreEvent event; reader.readEvent(event);) {
        if (event.type == Measure) {
            bar = true;
        } else if (event.type == Beat) {
            beats.push_back(
                {converted.startMs + double(reader.getScorePosition()) * converted.tickMs, bar});
            bar = false;
        }
    }
    return beats;
}

bool hasBeatNear(const std::vector<BeatList::Beat>& beats, double ms) {
    const auto near =
        std::lower_bound(beats.begin(), beats.end(), ms - 1.0,
                         [](const BeatList::Beat& beat, double at) { return beat.ms < at; });
    return near != beats.end() && std::fabs(near->ms - ms) <= 1.0;
}

struct Agreement {
    // The list's beats the score has (within 1 ms), and of those the ones both call a bar's
    // first or not.
    int found = 0;
    int bars = 0;
    // The score's beats, from the list's first to its last, that the list has not.
    int extra = 0;
};

Agreement agreement(const std::vector<BeatList::Beat>& listed,
                    const std::vector<BeatList::Beat>& beats) {
    Agreement agreed;
    for (const BeatList::Beat& beat : listed) {
        const auto near =
            std::lower_bound(beats.begin(), beats.end(), beat.ms - 1.0,
                             [](const BeatList::Beat& b, double ms) { return b.ms < ms; });
        if (near != beats.end() && std::fabs(near->ms - beat.ms) <= 1.0) {
            ++agreed.found;
            agreed.bars += near->barStart == beat.barStart ? 1 : 0;
        }
    }
    for (const BeatList::Beat& beat : beats) {
        const bool inside = beat.ms > listed.front().ms && beat.ms < listed.back().ms;
        agreed.extra += inside && !hasBeatNear(listed, beat.ms) ? 1 : 0;
    }
    return agreed;
}

TEST(PerformanceScores, ConvertedWithTheirBeatListsHaveTheListsBeatsAndBars) {
    const std::vector<fs::path> all = pieces();
    if (all.empty()) {
        GTEST_SKIP() << "no performances at " << performances() << " (set KOVEX_PERFORMANCES)";
    }
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        MidiToScore::Options options;
        options.beatList = listOf(piece).getBeats();
        const Converted converted = convert(piece, options);
        const std::vector<BeatList::Beat> beats = beatsOf(converted);
        const double endMs = MidiTempoMap(converted.file).milliseconds(converted.file.getEndTick());
        std::vector<BeatList::Beat> listed;
        std::copy_if(options.beatList.begin(), options.beatList.end(), std::back_inserter(listed),
                     [&](const BeatList::Beat& beat) { return beat.ms < endMs; });
        ASSERT_GE(beats.size(), listed.size());
        // The beats before the list's first release the notes that come before it.
        const std::size_t before = beats.size() - listed.size();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            ASSERT_NEAR(beats[before + i].ms, listed[i].ms, 0.5) << "beat " << i;
            ASSERT_EQ(beats[before + i].barStart, listed[i].barStart) << "beat " << i;
        }
        for (std::size_t i = 0; i < before; ++i) {
            EXPECT_FALSE(beats[i].barStart);
        }
    }
}

// Where the two part is a free bar (a cadenza written as one long bar, a bar cut short that
// the list counts otherwise): a few beats a piece. The lists beat Chopin's fourth Ballade, a
// 6/8 of 2.25 s dotted quarters, in two, where the rules beat it in six: there the list's beats
// are among the score's, and the score has twice as many besides.
TEST(PerformanceScores, ConvertedByTheirMetersHaveTheListsBeatsAndBars) {
    const std::vector<fs::path> all = pieces();
    if (all.empty()) {
        GTEST_SKIP() << "no performances at " << performances() << " (set KOVEX_PERFORMANCES)";
    }
    Agreement total;
    int listedBeats = 0;
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        const std::vector<BeatList::Beat> listed = listOf(piece).getBeats();
        const Agreement agreed = agreement(listed, beatsOf(convert(piece, {})));
        std::cout << piece.filename().string() << ": " << agreed.found << " of " << listed.size()
                  << " listed beats found, " << agreed.bars << " agreeing on bars, " << agreed.extra
                  << " beats not listed\n";
        const double count = static_cast<double>(listed.size());
        EXPECT_GE(agreed.found, 0.97 * count);
        EXPECT_GE(agreed.bars, 0.93 * count);
        const bool inSix = piece.filename() == "Chopin-Ballades-4";
        EXPECT_NEAR(agreed.extra, inSix ? 2 * (count - 1) : 0, 0.03 * count);
        listedBeats += static_cast<int>(listed.size());
        total.found += agreed.found;
        total.bars += agreed.bars;
        total.extra += agreed.extra;
    }
    std::cout << "all: " << total.found << " of " << listedBeats << " listed beats found, "
              << total.bars << " agreeing on bars, " << total.extra << " beats not listed\n";
}

// Each note-on's time in the file, by channel and key, in order.
std::map<std::pair<int, int>, std::vector<double>> noteOns(const MidiFile& file) {
    const MidiTempoMap tempoMap(file);
    std::map<std::pair<int, int>, std::vector<double>> notes;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.isChannelMessage() && event.kind() == 0x90 && event.data2 > 0) {
                notes[{event.channel(), event.data1}].push_back(tempoMap.milliseconds(event.tick));
            }
        }
    }
    for (auto& [key, times] : notes) {
        std::sort(times.begin(), times.end());
    }
    return notes;
}

// Written back as the score plays without the baton, at its written tempo.
TEST(PerformanceScores, EveryNoteSoundsWithinAMillisecondOfItsWrittenPlace) {
    const std::vector<fs::path> all = pieces();
    if (all.empty()) {
        GTEST_SKIP() << "no performances at " << performances() << " (set KOVEX_PERFORMANCES)";
    }
    double largest = 0;
    for (const fs::path& piece : all) {
        SCOPED_TRACE(piece.filename().string());
        const Converted converted = convert(piece, {});
        const Bytes back = ScoreToMidi().write(converted.score);
        MidiFile played;
        ASSERT_TRUE(played.read(back.data(), back.size())) << played.getError();
        const auto written = noteOns(converted.file);
        const auto sounded = noteOns(played);
        ASSERT_EQ(written.size(), sounded.size());
        for (const auto& [key, times] : written) {
            const std::vector<double>& heard = sounded.at(key);
            ASSERT_EQ(heard.size(), times.size());
            for (std::size_t i = 0; i < times.size(); ++i) {
                const double error = std::fabs(heard[i] + converted.startMs - times[i]);
                largest = std::max(largest, error);
                ASSERT_LE(error, 1.0) << "note " << key.second << " at " << times[i] << " ms";
            }
        }
    }
    std::cout << "largest error: " << largest << " ms\n";
}

}  // namespace
