// Rehearsing a piece: starting at a bar (m and z, --bars), a passage played round and round
// (--loop) and a preparatory beat (--prepare), on a piece converted from a MIDI file as the
// conductor plays it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conductor/player/Passage.h"
#include "conductor/player/ScoreList.h"
#include "tests/score/ExactPassFixture.h"
#include "toolkit/MidiFile.h"

namespace {

constexpr int kBars = 4;
constexpr int kBeatsPerBar = 4;
constexpr int kBeatMs = 500;
constexpr int kQuarter = 96;

// The keys of bar `bar`: its first beat four sixteenths, then three quarters.
int firstKeyOf(int bar) {
    return 40 + 10 * bar;
}
std::vector<int> keysOf(int bar) {
    std::vector<int> keys;
    for (int k = 0; k < 7; ++k) {
        keys.push_back(firstKeyOf(bar) + k);
    }
    return keys;
}

// Four bars of 4/4 at 120 bpm on channel 1, each opening with program `bar` and volume
// 10 * `bar`.
Bytes fourBars() {
    MidiFile file;
    file.setTicksPerQuarter(kQuarter);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTimeSignature, std::string("\x04\x02\x18\x08", 4));
    for (int bar = 1; bar <= kBars; ++bar) {
        const auto start = static_cast<std::uint32_t>((bar - 1) * kBeatsPerBar * kQuarter);
        file.addChannelMessage(track, start, 0xC0, bar, 0);
        file.addChannelMessage(track, start, 0xB0, 7, 10 * bar);
        const std::vector<int> keys = keysOf(bar);
        for (int k = 0; k < 7; ++k) {
            const std::uint32_t on = k < 4 ? start + k * kQuarter / 4 : start + (k - 3) * kQuarter;
            const std::uint32_t length = k < 4 ? kQuarter / 4 : kQuarter;
            file.addChannelMessage(track, on, 0x90, keys[k], 80);
            file.addChannelMessage(track, on + length, 0x80, keys[k], 0);
        }
    }
    return file.write();
}

// Two bars of the meter at 120 bpm, a note on every quarter.
Bytes twoBarsOf(int numerator, int denominator) {
    MidiFile file;
    file.setTicksPerQuarter(kQuarter);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTimeSignature,
                 {char(numerator), char(denominator == 2 ? 1 : 2), 24, 8});
    const int quarters = 2 * numerator * 4 / denominator;
    for (int q = 0; q < quarters; ++q) {
        file.addChannelMessage(track, std::uint32_t(q * kQuarter), 0x90, 60 + q, 80);
        file.addChannelMessage(track, std::uint32_t((q + 1) * kQuarter), 0x80, 60 + q, 0);
    }
    return file.write();
}

// A quarter before bar 1 (key 30), then the four bars.
Bytes withPickup() {
    MidiFile file;
    file.setTicksPerQuarter(kQuarter);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTimeSignature, std::string("\x01\x02\x18\x08", 4));
    file.addChannelMessage(track, 0, 0x90, 30, 80);
    file.addMeta(track, kQuarter, MidiFile::kTimeSignature, std::string("\x04\x02\x18\x08", 4));
    file.addChannelMessage(track, kQuarter, 0x80, 30, 0);
    for (int bar = 1; bar <= kBars; ++bar) {
        const auto start =
            static_cast<std::uint32_t>(kQuarter + (bar - 1) * kBeatsPerBar * kQuarter);
        for (int k = 0; k < 4; ++k) {
            file.addChannelMessage(track, start + k * kQuarter, 0x90, firstKeyOf(bar) + k, 80);
            file.addChannelMessage(track, start + (k + 1) * kQuarter - 1, 0x80, firstKeyOf(bar) + k,
                                   0);
        }
    }
    return file.write();
}

class Rehearsal : public ExactPassFixture {
  protected:
    Rehearsal() { player.useExactTiming(passTime); }

    void openPiece(const Bytes& midiFile = fourBars()) {
        writeScore("bars.mid", midiFile);
        ScoreList list;
        ASSERT_TRUE(list.readPieces({"bars.mid"})) << list.getError();
        player.setScores(std::move(list));
        quietly([this] { player.nextScore(); });
    }
    template <typename Action>
    std::string quietly(Action action) {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
    // Strikes a beat every kBeatMs from `from`, `count` of them, each seen when it is struck.
    void strikeSteadily(int from, int count) {
        for (int k = 0; k < count; ++k) {
            strikeAt(from + k * kBeatMs, from + k * kBeatMs);
        }
    }
    // Everything sent from message `from` on.
    std::vector<Sent> sentFrom(std::size_t from) const {
        return {sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end()};
    }
    // The keys sounded from message `from` on.
    std::vector<int> soundedFrom(std::size_t from) const {
        std::vector<int> keys;
        for (const Sent& s : sentFrom(from)) {
            if ((s.message[0] & 0xF0) == 0x90 && s.message[2] != 0) {
                keys.push_back(s.message[1]);
            }
        }
        return keys;
    }
    // The keys sounding at the end, with their note-ons not ended; a note-off of a key that
    // does not sound ends nothing.
    std::map<int, int> stillSounding() const {
        std::map<int, int> sounding;
        for (const Sent& s : sent) {
            const int kind = s.message[0] & 0xF0;
            if (kind == 0x90 && s.message[2] != 0) {
                ++sounding[s.message[1]];
            } else if ((kind == 0x80 || kind == 0x90) && sounding.count(s.message[1]) != 0 &&
                       --sounding[s.message[1]] == 0) {
                sounding.erase(s.message[1]);
            }
        }
        return sounding;
    }
    // The last program and volume sent before the first note from message `from` on.
    std::pair<int, int> settingsBeforeFirstNote(std::size_t from) const {
        std::pair<int, int> settings{-1, -1};
        for (const Sent& s : sentFrom(from)) {
            const int kind = s.message[0] & 0xF0;
            if (kind == 0x90 && s.message[2] != 0) {
                break;
            }
            if (kind == 0xC0) {
                settings.first = s.message[1];
            } else if (kind == 0xB0 && s.message[1] == 7) {
                settings.second = s.message[2];
            }
        }
        return settings;
    }
    void playsTheFirstBeatAtThePreparedTempo();
    // The times the first beat's four sixteenths of bar `bar` sounded, the last time round.
    std::vector<double> firstBeatOf(int bar) const {
        std::vector<double> times;
        for (int k = 0; k < 4; ++k) {
            const std::vector<double> sounded = noteOnTimes(firstKeyOf(bar) + k);
            times.push_back(sounded.empty() ? NAN : sounded.back());
        }
        return times;
    }
};

// The sixteenths of a beat of `beatMs` start at `from`, each within a tick of its place.
void expectSixteenths(const std::vector<double>& times, double from, double beatMs) {
    ASSERT_EQ(times.size(), 4U);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(times[k], from + k * beatMs / 4, 11.0) << "sixteenth " << k + 1;
    }
}

TEST(PassageTest, BarsAreReadAsFirstAndLast) {
    const struct {
        const char* text;
        std::optional<std::pair<int, int>> bars;
    } cases[] = {
        {"17-32", std::pair{17, 32}}, {"17-", std::pair{17, Passage::kToTheEnd}},
        {"5", std::pair{5, 5}},       {"0-4", std::pair{0, 4}},
        {"32-17", std::nullopt},      {"", std::nullopt},
        {"-4", std::nullopt},         {"3-4x", std::nullopt},
        {" 3", std::nullopt},         {"99999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Passage> passage = Passage::parse(c.text);
        ASSERT_EQ(passage.has_value(), c.bars.has_value()) << c.text;
        if (passage) {
            EXPECT_EQ(std::pair(passage->first, passage->last), *c.bars) << c.text;
        }
    }
}

// m 3 and z in the middle of the piece: bar 3 from its first note, with its program and volume,
// and its first beat at the written tempo, not one millisecond a tick.
TEST_F(Rehearsal, StartMeasureStartsAtThatBarWithItsSettingsAndItsFirstBeatAsWritten) {
    openPiece();
    strikeSteadily(1000, 3);
    player.setStartMeasure(3);
    const std::size_t fromZ = sent.size();
    const std::string printed = quietly([this] { player.startScore(); });
    sleepUntil(3000);
    EXPECT_TRUE(soundedFrom(fromZ).empty()) << "nothing sounds before the strike";
    strikeAt(3000, 3000);
    sleepUntil(3600);
    ASSERT_FALSE(soundedFrom(fromZ).empty());
    EXPECT_EQ(soundedFrom(fromZ).front(), firstKeyOf(3));
    EXPECT_EQ(settingsBeforeFirstNote(fromZ), std::pair(3, 30));
    expectSixteenths(firstBeatOf(3), 3000, kBeatMs);
}

// z right after the piece opened waits for the first strike, and plays from the first bar.
TEST_F(Rehearsal, StartRightAfterOpeningWaitsForTheFirstStrike) {
    openPiece();
    sleepUntil(200);
    quietly([this] { player.startScore(); });
    sleepUntil(1000);
    EXPECT_TRUE(soundedKeys().empty());
    strikeAt(1000, 1000);
    sleepUntil(1400);
    ASSERT_FALSE(soundedKeys().empty());
    EXPECT_EQ(soundedKeys().front(), firstKeyOf(1));
    EXPECT_EQ(settingsBeforeFirstNote(0), std::pair(1, 10));
    expectSixteenths(firstBeatOf(1), 1000, kBeatMs);
}

// --bars 2-3: the two bars alone, with bar 2's settings, and nothing left sounding after them.
TEST_F(Rehearsal, PassagePlaysItsBarsOnceAndEndsItsNotes) {
    player.setPassage(*Passage::parse("2-3"));
    openPiece();
    const std::string printed = quietly([this] {
        strikeSteadily(1000, 2 * kBeatsPerBar);
        sleepUntil(1000 + 2 * kBeatsPerBar * kBeatMs + 100);
    });
    std::vector<int> expected = keysOf(2);
    for (int key : keysOf(3)) {
        expected.push_back(key);
    }
    EXPECT_EQ(soundedKeys(), expected);
    EXPECT_EQ(settingsBeforeFirstNote(0), std::pair(2, 20));
    EXPECT_TRUE(stillSounding().empty()) << testing::PrintToString(stillSounding());
    EXPECT_FALSE(player.getState().playing);
    EXPECT_NE(printed.find("END OF THE PASSAGE"), std::string::npos) << printed;
    // z plays it again from its first bar.
    const std::size_t fromZ = sent.size();
    quietly([this] {
        player.startScore();
        strikeAt(7000, 7000);
        sleepUntil(7100);
    });
    ASSERT_FALSE(soundedFrom(fromZ).empty());
    EXPECT_EQ(soundedFrom(fromZ).front(), firstKeyOf(2));
}

// --bars 2-3 --loop under steady strikes: three times round, each time from bar 2's first note
// and at the tempo led, nothing left sounding from the time before.
TEST_F(Rehearsal, LoopGoesRoundThreeTimesWithoutAStuckNote) {
    Passage passage = *Passage::parse("2-3");
    passage.loop = true;
    player.setPassage(passage);
    openPiece();
    constexpr int kRounds = 3;
    constexpr int kRoundMs = 2 * kBeatsPerBar * kBeatMs;
    quietly([this] { strikeSteadily(1000, kRounds * 2 * kBeatsPerBar); });
    sleepUntil(1000 + kRounds * kRoundMs - kBeatMs / 2);
    std::vector<int> expected;
    for (int round = 0; round < kRounds; ++round) {
        for (int bar : {2, 3}) {
            for (int key : keysOf(bar)) {
                expected.push_back(key);
            }
        }
    }
    EXPECT_EQ(soundedKeys(), expected);
    EXPECT_TRUE(player.getState().playing);
    expectSixteenths(firstBeatOf(2), 1000 + (kRounds - 1) * kRoundMs, kBeatMs);
    quietly([this] { sleepUntil(1000 + kRounds * kRoundMs + 100); });
    EXPECT_TRUE(stillSounding().empty()) << testing::PrintToString(stillSounding());
    EXPECT_EQ(settingsBeforeFirstNote(0), std::pair(2, 20));
}

// --prepare: the first strike sounds nothing; the second starts the first beat at its tempo.
TEST_F(Rehearsal, PreparatoryStrikeShowsTheTempoTheSecondStartsAt) {
    player.usePreparatoryBeat();
    openPiece();
    playsTheFirstBeatAtThePreparedTempo();
}

// In follow mode, the music then runs on from that tempo.
TEST_F(Rehearsal, PreparatoryStrikeStartsFollowModeAtItsTempo) {
    player.useFollowMode(passTime, 0.25);
    player.usePreparatoryBeat();
    openPiece();
    playsTheFirstBeatAtThePreparedTempo();
    for (int beat = 1; beat <= 4; ++beat) {
        strikeAt(1800 + beat * 800, 1800 + beat * 800);
    }
    sleepUntil(5700);
    expectSixteenths(firstBeatOf(2), 5000, 800);
}

void Rehearsal::playsTheFirstBeatAtThePreparedTempo() {
    strikeAt(1000, 1000);
    sleepUntil(1790);
    EXPECT_TRUE(soundedKeys().empty());
    strikeAt(1800, 1800);
    sleepUntil(2700);
    ASSERT_FALSE(soundedKeys().empty());
    EXPECT_EQ(soundedKeys().front(), firstKeyOf(1));
    expectSixteenths(firstBeatOf(1), 1800, 800);
}

// The measure line of a MIDI piece counts the bar, the beat in it, the beat's note and the tempo
// led, from the second strike on.
TEST_F(Rehearsal, MeasureLineCountsTheBarTheBeatItsUnitAndTheTempoLed) {
    const struct {
        int numerator;
        int denominator;
        int beatMs;
        std::vector<std::string> lines;
    } cases[] = {
        {4,
         4,
         500,
         {"measure= 1 beat 1 of 4 (quarter) \r", "measure= 1 beat 2 of 4 (quarter = 120) \r",
          "measure= 2 beat 1 of 4 (quarter = 120) \r"}},
        {2,
         2,
         1000,
         {"measure= 1 beat 1 of 2 (half) \r", "measure= 1 beat 2 of 2 (half = 60) \r",
          "measure= 2 beat 1 of 2 (half = 60) \r"}},
    };
    for (const auto& c : cases) {
        openPiece(twoBarsOf(c.numerator, c.denominator));
        const int from = static_cast<int>(passTime) + 1000;
        const std::string printed = quietly([&] {
            for (int k = 0; k <= c.numerator; ++k) {
                strikeAt(from + k * c.beatMs, from + k * c.beatMs);
            }
        });
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = printed.find(line, at);
            EXPECT_NE(at, std::string::npos)
                << c.numerator << "/" << c.denominator << " " << line << " in " << printed;
        }
    }
}

// A pickup is bar 0, its beat counted back from the bar line: the piece starts with it, and
// m 1 starts after it, at bar 1.
TEST_F(Rehearsal, APickupIsBarZeroAndMOneStartsAfterIt) {
    openPiece(withPickup());
    const std::string printed = quietly([this] {
        strikeAt(1000, 1000);
        strikeAt(1500, 1500);
    });
    ASSERT_EQ(soundedKeys().size(), 2U);
    EXPECT_EQ(soundedKeys(), (std::vector<int>{30, firstKeyOf(1)}));
    EXPECT_NE(printed.find("measure= 0 beat 4 of 4 (quarter) \r"), std::string::npos) << printed;
    EXPECT_NE(printed.find("measure= 1 beat 1 of 4 (quarter = 120) \r"), std::string::npos)
        << printed;
    player.setStartMeasure(1);
    const std::size_t fromZ = sent.size();
    quietly([this] {
        player.startScore();
        strikeAt(3000, 3000);
    });
    ASSERT_FALSE(soundedFrom(fromZ).empty());
    EXPECT_EQ(soundedFrom(fromZ).front(), firstKeyOf(1));
}

}  // namespace
