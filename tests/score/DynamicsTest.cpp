/*
 * Plays short scores, converted from a MIDI file or built by hand, through the fixture's player
 * and checks the note-on velocities that come out. Dynamics multiply a written velocity by a
 * reading and divide by 64, the reading being the strike's value, a baton's height or a dial. A
 * reading must be set before the strike or event that uses it. The results are picked out of the
 * synthesizer bytes by velocities().
 */
#include <gtest/gtest.h>

#include <vector>

#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ScoreFixture.h"
#include "toolkit/MidiFile.h"

namespace {

// Quarter notes at 120 bpm, each written at velocity 95, on channel 0.
Bytes convertedQuarters(int count) {
    MidiFile file;
    file.setTicksPerQuarter(480);
    const std::size_t track = file.addTrack();
    for (int i = 0; i < count; ++i) {
        file.addChannelMessage(track, 480 * i, 0x90, 60 + i, 95);
        file.addChannelMessage(track, 480 * i + 240, 0x80, 60 + i, 0);
    }
    MidiToScore converter({});
    Bytes score;
    EXPECT_TRUE(converter.convert(file, score));
    return score;
}

// The velocities of the note-ons that reached the synthesizer.
std::vector<int> velocities(const Bytes& bytes) {
    std::vector<int> found;
    // The bytes are walked in threes, so this holds only for output made of three-byte messages; a
    // two-byte program change would put the rest out of step.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        if ((bytes[i] & 0xF0) == 0x90 && bytes[i + 2] != 0) {
            found.push_back(bytes[i + 2]);
        }
    }
    return found;
}

using DynamicsTest = ScoreFixture;

TEST_F(DynamicsTest, StrikesScaleTheWrittenVelocitiesOfAConvertedFile) {
    player.setDynamics(FromStrike);
    startWith(convertedQuarters(4));
    // A strike of 64 leaves 95 as it is; 40 gives 59.375, cut to 59, and 1 gives 1.48, cut to 1.
    const int values[] = {40, 64, 110, 1};
    for (int i = 0; i < 4; ++i) {
        readings.trigger1Value = static_cast<std::int16_t>(values[i]);
        strike(1000 + 500 * i);
        runUntil(1000 + 500 * i + 100);
    }
    // 95 x 40 / 64, as written, 95 x 110 / 64 held at 127, and never below 1.
    EXPECT_EQ(velocities(takeSynthBytes()), (std::vector<int>{59, 95, 127, 1}));
}

TEST_F(DynamicsTest, WithoutTheOptionStrikesLeaveTheVelocitiesAlone) {
    startWith(convertedQuarters(2));
    readings.trigger1Value = 40;
    strike(1000);
    runUntil(1100);
    readings.trigger1Value = 110;
    strike(1500);
    runUntil(1600);
    // Scaled by the strikes, these would be 59 and 127.
    EXPECT_EQ(velocities(takeSynthBytes()), (std::vector<int>{95, 95}));
}

TEST_F(DynamicsTest, AScoreLeadsItsOwnLoudnessByHeightOrDial) {
    readings.y2 = 32;
    readings.dials[0] = 96;
    // Both events have delta 0 and the score has no beat, so the notes sound without a strike.
    const auto ledBy = [](int dynamics) {
        return joined({scoreEvent(DynamicsSet, 0, {static_cast<std::uint8_t>(dynamics)}),
                       scoreEvent(SingleNoteOn, 0, {1, 60, 80})});
    };
    // This velocity source adds 0 to track 1, so the 80 is scaled with nothing added to it.
    startWith(joined({scoreEvent(VelocitySourceSet, 0, {1, 0, 4}), ledBy(FromHeight),
                      ledBy(FromDial), ledBy(Written)}));
    runUntil(currentTime + 10);
    // 80 x 32 / 64, 80 x 96 / 64, and as written.
    EXPECT_EQ(velocities(takeSynthBytes()), (std::vector<int>{40, 120, 80}));
}

}  // namespace
