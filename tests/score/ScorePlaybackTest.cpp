/*
 * Checks how playback moves through a score: when events run, how beats wait for strikes, and how
 * strikes, score events and the stick's height set the tempo. Most tests start a short score with
 * startWith, advance one millisecond per pass with runUntil or strike, and compare the synthesizer
 * bytes sent since they were last taken. Later tests open scores in mid-play, serve controller
 * slots and silence the channels. The last group compares the due time that playback reports with
 * the passes in which it really acts.
 */
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "conductor/score/ScoreEvent.h"
#include "tests/score/ScoreFixture.h"

namespace {

using PlaybackTest = ScoreFixture;

Bytes note(int key, int delta = 0) {
    // The leading data byte 1 is the track, which sends on channel 0 until a ChannelSet moves it.
    // Velocity 50 arrives at the synthesizer as 51.
    return scoreEvent(SingleNoteOn, delta, {1, static_cast<std::uint8_t>(key), 50});
}
Bytes beat(int delta = 0) {
    return scoreEvent(Beat, delta);
}
// (0 + 64 * 16) / 4: 256 milliseconds per tick, slow enough that a strike finds events waiting.
Bytes slowTempo() {
    return scoreEvent(TempoSet, 0, {0, 16});
}

TEST_F(PlaybackTest, FirstEventRunsAtOnceAndPlaybackWaitsAtTheBeat) {
    startWith(joined({note(60), beat(), note(62)}));
    // Nearly five seconds of passes without a strike must not get past the beat to key 62.
    runUntil(5000);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
}

TEST_F(PlaybackTest, StrikeWithin100MsOfTheLastIsIgnored) {
    startWith(joined({beat(), note(60), beat(96), note(62), beat(96)}));
    // The strike passes the first beat, and key 60 follows one millisecond later.
    strike(1000);
    runUntil(1001);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
    strike(1040);
    // An ignored strike is still used up. Left pending, it would count as a beat as soon as the
    // 100 ms were over.
    EXPECT_EQ(readings.trigger1Pending, 0);
    runUntil(1099);
    EXPECT_TRUE(takeSynthBytes().empty());
    // The ignored strike does not move the reference either, so the 100 ms still run from 1000.
    // The strike at 1100, exactly 100 ms on, is accepted.
    EXPECT_EQ(player.getState().lastBeatAccepted, 1000);
    strike(1100);
    runUntil(1101);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 62, 51));
}

TEST_F(PlaybackTest, TempoComesFromTheStrikesAndTheTicksBetweenBeats) {
    startWith(joined({beat(), note(60), beat(96), note(62), beat(96)}));
    strike(1000);
    // One strike gives no interval to measure, so the starting tempo of 1 millisecond per tick
    // stays.
    EXPECT_EQ(player.getState().tempo, 1.0f);
    strike(1500);
    // 500 ms over 96 ticks would be 5.2; the tempo is the whole number 5.
    EXPECT_EQ(player.getState().tempo, 5.0f);
    EXPECT_EQ(player.getState().baseTempo, 5.0f);
}

TEST_F(PlaybackTest, BeatScaleCountsTheNextBeatsTicksByItsInverse) {
    startWith(joined({beat(), scoreEvent(BeatScale, 0, {0, 2, 1}), beat(96), beat(96)}));
    strike(1000);
    runUntil(1100);
    strike(1960);
    // 960 ms over 96 ticks counted as 48.
    EXPECT_EQ(player.getState().tempo, 20.0f);
    // The scale holds for one beat and is then used up.
    EXPECT_FALSE(player.getState().beatScalePending);
}

TEST_F(PlaybackTest, LateChordIsNotSoundedButReleasesItsTrack) {
    Bytes chord1 = scoreEvent(ChordOn, 0, {1, 60, 50});
    Bytes chord2 = scoreEvent(ChordOn, 10, {1, 64, 50});
    startWith(joined({slowTempo(), chord1, chord2, beat(10), note(70), beat()}));
    // The second chord lies 10 ticks, or 2560 ms, after the first, so it is still waiting when the
    // strike comes at 500.
    runUntil(499);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
    strike(500);
    // The strike runs the waiting events up to the beat at once. Key 64 is too late to sound, but
    // key 60 on the same track ends with a note-on of velocity 0, so it does not hang.
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 0));
    // The first strike after a tempo setting only takes its reference.
    EXPECT_EQ(player.getState().tempo, 256.0f);
    runUntil(501);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 70, 51));
}

TEST_F(PlaybackTest, HeightOfStickOneSetsTheTempoInClockMode) {
    // Both expected tempos fit base tempo * 64 / y1: 10 * 64 / 32 = 20 in the middle and 10 * 64 /
    // 1 = 640 at the bottom.
    readings.z1 = 50;
    readings.set1 = 10;
    readings.y1 = 32;
    // (40 + 0) / 4: a base tempo of 10 milliseconds per tick.
    startWith(joined({scoreEvent(TempoSet, 0, {40, 0}), scoreEvent(HeightTempoToggle, 0), note(60),
                      note(62, 1), note(64, 1), note(66, 100)}));
    runUntil(3);
    EXPECT_EQ(player.getState().tempo, 20.0f);
    readings.y1 = 0;
    runUntil(24);
    EXPECT_EQ(player.getState().tempo, 640.0f);
    // A height of 0 is raised to 1 in the readings themselves, which keeps it from being a divisor
    // of zero.
    EXPECT_EQ(readings.y1, 1);
}

TEST_F(PlaybackTest, FastForwardRunsSettingsButNoNotesUpToStartMeasure) {
    writeScore("piece.p",
               joined({scoreEvent(ProgramSet, 0, {1, 7}), scoreEvent(Measure, 0),
                       scoreEvent(ChordOn, 0, {1, 60, 50}), scoreEvent(ChannelSet, 0, {1, 4}),
                       scoreEvent(Measure, 10), note(61), scoreEvent(TempoSet, 0, {40, 0}),
                       scoreEvent(Measure, 10), note(62), note(63, 1), beat()}));
    ASSERT_TRUE(player.openScore("piece"));
    // Has to be set before startScore, as the first pass already runs ahead to this measure.
    player.setStartMeasure(3);
    player.startScore();
    takeSynthBytes();
    testing::internal::CaptureStdout();
    runUntil(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "measure= 1 \rmeasure= 2 \rmeasure= 3 \r");
    // A single pass covers two measures. The program change goes out and the channel and tempo
    // settings take effect, while keys 60 and 61 are left out. Key 62, the first note of measure
    // 3, therefore sounds on channel 4.
    EXPECT_EQ(takeSynthBytes(), joined({Bytes{0xC0, 7}, noteOnBytes(4, 62, 51)}));
    EXPECT_FALSE(player.getState().fastForward);
    EXPECT_EQ(player.getState().tempo, 10.0f);
    // Key 63 comes one tick later, 10 ms at the tempo set during the fast forward.
    runUntil(12);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(4, 63, 51));
}

TEST_F(PlaybackTest, NoBatonModePassesBeatsAndLeavesStrikesPending) {
    player.toggleNoBatonMode();
    startWith(joined({beat(), note(60), beat(5), note(62), beat(), note(64, 200)}));
    readings.trigger1Pending = 1;
    runUntil(20);
    // At the starting tempo the five ticks before the second beat take 5 ms, so both notes fit
    // into 20 passes. Key 64, 200 ticks on, does not.
    EXPECT_EQ(takeSynthBytes(), joined({noteOnBytes(0, 60, 51), noteOnBytes(0, 62, 51)}));
    EXPECT_EQ(readings.trigger1Pending, 1);
}

// The pending event waits with playback, and goes first once a score opens, as it does when
// no missing file came between.
TEST_F(PlaybackTest, PlaybackWaitsWithoutAScoreAndGoesOnOnceOneOpens) {
    startWith(joined({note(60), note(62, 50), note(64, 50)}));
    runUntil(1);
    // The failed open also closes the score that was playing. Key 62 has been read already and is
    // kept, while key 64 is lost with its file.
    EXPECT_FALSE(player.openScore("missing"));
    runUntil(500);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
    EXPECT_TRUE(player.getState().playing);

    writeScore("other.p", joined({note(70), note(72, 1), beat()}));
    ASSERT_TRUE(player.openScore("other"));
    runUntil(600);
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(0, 62, 51), noteOnBytes(0, 70, 51), noteOnBytes(0, 72, 51)}));
}

TEST_F(PlaybackTest, ScoreOpenedWhilePlayingGoesOnAfterThePendingEvent) {
    startWith(joined({note(60), note(62, 50)}));
    runUntil(1);
    writeScore("other.p", joined({note(70, 5), beat()}));
    // Key 62 was read from the first score before the change, so it still sounds, followed by the
    // first note of the new score.
    ASSERT_TRUE(player.openScore("other"));
    runUntil(100);
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(0, 60, 51), noteOnBytes(0, 62, 51), noteOnBytes(0, 70, 51)}));
}

TEST_F(PlaybackTest, CatchUpStopsWhereTheScoreEnds) {
    startWith(joined({slowTempo(), beat(), note(60), note(61, 10)}));
    writeScore("score1.p", joined({note(70), beat(), note(71)}));
    // Key 61 waits 10 ticks, or 2560 ms, behind key 60, so the strike at 1500 has to catch up. It
    // finds the end of the score before it finds a beat.
    strike(1000);
    runUntil(1001);
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
    testing::internal::CaptureStdout();
    strike(1500);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "END OF SCORE\nSCORE1       \n");
    // One message of 3 bytes is followed by the 48 and 96 bytes that starting a score sends, 147
    // in all. Key 70 is not among them: the catch-up must not run on into the new score.
    EXPECT_EQ(takeSynthBytes().size(), 3u + 16 * 3 + 16 * 6);
    runUntil(3000);
    // Key 70 sounds on a later pass, and the strike already used does not carry over to the beat
    // in front of key 71.
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 70, 51));
}

TEST_F(PlaybackTest, SlotsAreServedOneEveryTwoMilliseconds) {
    readings.dials[1] = 100;
    // The data names slot 5, controller 7 and channel 3. With passes one millisecond apart, a wait
    // of more than 2 ms makes the turns 3 ms apart, so slot 5 comes 15 ms after slot 0.
    startWith(joined({scoreEvent(ControllerSet, 0, {0, 5, 7, 3, 4, 2, 0}), beat()}));
    runUntil(10);
    // Slot 5's turn comes after slots 0 to 4, one every pass that is more than 2 ms on.
    EXPECT_TRUE(takeSynthBytes().empty());
    runUntil(18);
    // The value 150 does not fit a MIDI data byte; its low seven bits, 22, are sent.
    EXPECT_EQ(takeSynthBytes(), controlBytes(3, 7, 150 & 0x7F));
}

TEST_F(PlaybackTest, SilenceAllEndsSustainAndNotesOnEveryChannelFifteenFirst) {
    player.silenceAll();
    Bytes bytes = takeSynthBytes();
    // Two messages of 3 bytes go to each of 16 channels: controller 64 at 0 lifts the sustain
    // pedal, and controller 123 ends the notes. Channel 14 comes last because the round starts at
    // 15.
    ASSERT_EQ(bytes.size(), 16u * 6);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              joined({controlBytes(15, 64, 0), controlBytes(15, 123, 0), controlBytes(0, 64, 0),
                      controlBytes(0, 123, 0)}));
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()),
              joined({controlBytes(14, 64, 0), controlBytes(14, 123, 0)}));
}

// A main loop sleeps until the time playback reports: a pass every millisecond
// must find playback acting exactly on the passes after that time, and on no other.
struct DueCase {
    const char* name;
    Bytes score;
    bool noBaton;
    std::vector<int> strikes;
    // The slots' turns count as playback's work only while a slot is on.
    bool slotsOn;
};

// GoogleTest finds this overload by the parameter's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const DueCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaybackDueTime : public ScoreFixture, public ::testing::WithParamInterface<DueCase> {
  protected:
    auto snapshot() const {
        const PlaybackState& state = player.getState();
        const bool slots = GetParam().slotsOn;
        // make_tuple copies the values, so a snapshot taken before a pass does not change with the
        // player. Slot turns go on even with no slot in use; the zeros keep them from counting as
        // an action then.
        return std::make_tuple(state.dueTime, state.playing, state.measure, state.tempo,
                               state.lastBeatAccepted, readings.trigger1Pending,
                               slots ? state.nextSlotTime : 0, slots ? state.slotCursor : 0);
    }
};

TEST_P(PlaybackDueTime, PlaybackActsOnlyAfterTheTimeItReports) {
    const DueCase& c = GetParam();
    if (c.noBaton) {
        player.toggleNoBatonMode();
    }
    startWith(c.score);
    int passesThatActed = 0;
    // The loop counts with currentTime itself, which the player reads as its clock.
    for (currentTime = 1; currentTime <= 3000; ++currentTime) {
        if (std::find(c.strikes.begin(), c.strikes.end(), currentTime) != c.strikes.end()) {
            readings.trigger1Pending = 1;
            readings.trigger1Time = currentTime;
        }
        // Asked after the strike is set, since a pending strike can make playback due at once. An
        // empty result means that this pass must do nothing.
        const std::optional<int> due = player.nextDueTime();
        const auto before = snapshot();
        player.playbackStep();
        // takeSynthBytes stands first so that it runs on each pass; behind a true snapshot
        // comparison it would be skipped, and its bytes would count for a later pass.
        const bool acted = !takeSynthBytes().empty() || snapshot() != before;
        passesThatActed += acted ? 1 : 0;
        ASSERT_EQ(acted, due.has_value() && currentTime > *due) << "at " << currentTime;
    }
    // Rules out a player that reports no due time and does nothing, which would satisfy the loop.
    EXPECT_GT(passesThatActed, 1);
}

// The strike at 1040 comes too soon after 1000 to count as a beat, but using it up is still an
// action. In no-baton mode the strike at 500 stays pending and must not make playback due. In the
// last case playback stops when score1 is not found, and the remaining passes must stay idle.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlaybackDueTime,
    ::testing::Values(
        DueCase{
            "BatonModeBetweenStrikes",
            joined({beat(), note(60), note(62, 10), note(64, 30), beat(96), note(66), beat(96)}),
            false,
            {1000, 1040, 1500, 2400},
            false},
        DueCase{"ClockModeByTheHeightOfStickOne",
                joined({scoreEvent(TempoSet, 0, {40, 0}), scoreEvent(HeightTempoToggle, 0),
                        note(60), note(62, 7), beat(), note(64, 20), note(66, 100)}),
                false,
                {},
                false},
        DueCase{"NoBatonModePassingBeats",
                joined({beat(), note(60), beat(50), note(62), note(64, 200), beat(30)}),
                true,
                {500},
                false},
        DueCase{"AControllerSlotOnWhileWaitingAtABeat",
                joined({scoreEvent(ControllerSet, 0, {0, 5, 7, 3, 4, 2, 0}), beat(), note(60),
                        beat(40)}),
                false,
                {800, 1300},
                true},
        DueCase{"TheScoreEndsWithNoNextFile", joined({note(60), note(62, 40)}), false, {}, false}),
    [](const ::testing::TestParamInfo<DueCase>& info) { return std::string(info.param.name); });

}  // namespace
