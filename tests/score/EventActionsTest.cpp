/*
 * Feeds hand-made score events to EventActions and compares the exact synthesizer bytes, or the
 * changed PlaybackState, with what is expected. No score file or player step takes part: run()
 * executes the events at once, in order, and the bytes pile up until takeSynthBytes() collects
 * them. Track settings such as channel and velocity source last from one run() to the next within
 * a test. The controller tests have a second stage: an event sets a slot, and updateSlot() then
 * turns the current baton readings into controller messages.
 */
#include <string>

#include "conductor/player/EventActions.h"
#include "conductor/player/PlaybackState.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ScoreFixture.h"

namespace {

ScoreEvent event(int type, std::vector<int> data = {}) {
    ScoreEvent e;
    e.type = type;
    // The count follows the bytes given, so a test can build an event that is shorter than its
    // type usually is.
    e.dataCount = static_cast<int>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        e.data[i] = data[i];
    }
    return e;
}

class EventActionsTest : public ScoreFixture {
  protected:
    void run(std::initializer_list<ScoreEvent> events) {
        for (const ScoreEvent& e : events) {
            actions.executeEvent(e);
        }
    }

    // A state apart from that of the fixture's player, shared with actions, so tests can prepare
    // it before an event and read it afterwards.
    PlaybackState state;
    EventActions actions{synthOut, readings, state};
};

TEST_F(EventActionsTest, EveryTrackPlaysOnChannelZeroUntilReset) {
    // Notes and programs go out on channel 0, but sustain and pitch bend use the channel below,
    // which wraps round from 0 to 15. The velocity is 10 plus the track number 5.
    run({event(ChordOn, {5, 60, 10}), event(SustainOn, {5}), event(SustainOff, {5}),
         event(PitchBendSet, {5, 0, 64}), event(ProgramSet, {5, 7})});
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(0, 60, 15), controlBytes(15, 64, 127), controlBytes(15, 64, 0),
                      Bytes{0xEF, 0, 64}, Bytes{0xC0, 7}}));
}

TEST_F(EventActionsTest, ChordAfterResetReleasesThePreviousChordOfItsTrack) {
    // Reset gives track 3 channel 2, one less than its number. The second chord first releases
    // keys 60 and 64 with velocity 0, and the last ChordOff sends nothing because no key is held
    // any more.
    run({event(Reset), event(ChordOn, {3, 60, 100, 64, 90}), event(ChordOn, {3, 67, 100}),
         event(ChordOff, {3}), event(ChordOff, {3})});
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(2, 60, 103), noteOnBytes(2, 64, 93), noteOnBytes(2, 60, 0),
                      noteOnBytes(2, 64, 0), noteOnBytes(2, 67, 103), noteOnBytes(2, 67, 0)}));
}

TEST_F(EventActionsTest, ChannelSetMovesNotesProgramsAndTheChannelBelow) {
    run({event(ChannelSet, {2, 9}), event(SingleNoteOn, {2, 50, 40}), event(SingleNoteOff, {2, 50}),
         event(ProgramSet, {2, 33}), event(SustainOn, {2}), event(PitchBendSet, {2, 5, 70})});
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(9, 50, 42), noteOnBytes(9, 50, 0), Bytes{0xC9, 33},
                      controlBytes(8, 64, 127), Bytes{0xE8, 5, 70}}));
}

// What the velocity source of track 4 adds to a velocity byte of 0, for each mode; stick 1 is
// selector 1, stick 2 any other.
struct SourceCase {
    int selector;
    int mode;
    int velocity;
};

TEST_F(EventActionsTest, VelocitySourcesFollowTheBatons) {
    readings.x1 = 10, readings.x2 = 20, readings.y1 = 30, readings.y2 = 40;
    readings.z1 = 50, readings.z2 = 60;
    // Modes 1, 2 and 3 take x, y and z of the selected stick. Modes 4 and 5 expect the selector
    // itself, 1 and 9, while 0 and the unknown 77 fall back to the track number 4.
    const SourceCase cases[] = {{1, 1, 10}, {2, 1, 20}, {1, 2, 30}, {3, 2, 40}, {1, 3, 50},
                                {0, 3, 60}, {1, 4, 1},  {9, 5, 9},  {1, 0, 4},  {1, 77, 4}};
    for (const SourceCase& c : cases) {
        run({event(VelocitySourceSet, {4, c.selector, c.mode}), event(SingleNoteOn, {4, 60, 0})});
        EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, c.velocity))
            << "selector " << c.selector << " mode " << c.mode;
    }
}

TEST_F(EventActionsTest, VelocitiesAreHeldWithinOneTo127) {
    // 127 + 1 is held at 127. With a source that adds 0, a velocity of 0 is raised to 1, since a
    // note-on with velocity 0 would release the key. The chord without a velocity byte also sounds
    // at 1.
    run({event(SingleNoteOn, {1, 60, 127}), event(VelocitySourceSet, {1, 0, 4}),
         event(SingleNoteOn, {1, 61, 0}), event(ChordOn, {1, 62})});
    EXPECT_EQ(takeSynthBytes(),
              joined({noteOnBytes(0, 60, 127), noteOnBytes(0, 61, 1), noteOnBytes(0, 62, 1)}));
}

TEST_F(EventActionsTest, TracksOutsideOneToSixteenAreIgnored) {
    for (int track : {0, 17, 255}) {
        run({event(ChannelSet, {track, 5}), event(ChordOn, {track, 60, 1}),
             event(ChordOff, {track}), event(SingleNoteOn, {track, 60, 1}),
             event(SustainOn, {track}), event(VelocitySourceSet, {track, 1, 1}),
             event(PitchBendSet, {track, 0, 0}), event(ProgramSet, {track, 1})});
    }
    EXPECT_TRUE(takeSynthBytes().empty());
}

TEST_F(EventActionsTest, TempoSetTruncatesToWholeMilliseconds) {
    state.firstBeat = false;
    run({event(TempoSet, {10, 2})});
    EXPECT_EQ(state.tempo, 34.0f);
    EXPECT_EQ(state.baseTempo, 34.0f);
    EXPECT_TRUE(state.firstBeat);
}

TEST_F(EventActionsTest, BeatScaleScalesTheTempoAndIgnoresAZeroByte) {
    state.tempo = 30.0f;
    // A zero in either place of the fraction leaves both the tempo and the pending flag alone. The
    // valid 2/3 below takes 30 to 20.
    run({event(BeatScale, {0, 0, 2}), event(BeatScale, {0, 3, 0})});
    EXPECT_EQ(state.tempo, 30.0f);
    EXPECT_FALSE(state.beatScalePending);
    run({event(BeatScale, {0, 2, 3})});
    EXPECT_EQ(state.tempo, 20.0f);
    EXPECT_TRUE(state.beatScalePending);
    EXPECT_EQ(state.beatScaleNumerator, 2);
    EXPECT_EQ(state.beatScaleDenominator, 3);
}

TEST_F(EventActionsTest, ModeSwitches) {
    run({event(HeightTempoToggle)});
    EXPECT_TRUE(state.clockMode && state.heightTempo);
    run({event(HeightTempoToggle)});
    EXPECT_FALSE(state.clockMode || state.heightTempo);
    // Height tempo needs clock mode, so switching the clock off drops both, and switching it on
    // again brings back the clock alone.
    run({event(HeightTempoToggle), event(ClockToggle)});
    EXPECT_FALSE(state.clockMode || state.heightTempo);
    run({event(ClockToggle)});
    EXPECT_TRUE(state.clockMode);
    EXPECT_FALSE(state.heightTempo);
    state.tempo = 7.0f;
    run({event(Reset)});
    EXPECT_FALSE(state.clockMode);
    EXPECT_EQ(state.tempo, 1.0f);
    EXPECT_TRUE(state.firstBeat);
}

TEST_F(EventActionsTest, MeasurePrintsAndEndsTheFastForwardPastStartMeasure) {
    state.startMeasure = 2;
    state.fastForward = true;
    testing::internal::CaptureStdout();
    // The measure is printed before it is counted up: after this event the count is 2, not yet
    // past startMeasure, and after the next it is 3, which ends the fast forward.
    run({event(Measure)});
    EXPECT_TRUE(state.fastForward);
    run({event(Measure)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "measure= 1 \rmeasure= 2 \r");
    EXPECT_FALSE(state.fastForward);
    EXPECT_EQ(state.measure, 3);
}

TEST_F(EventActionsTest, ImmediateControllerSendsAtOnceAndSetsNoSlot) {
    // The value sent is the sixth byte less the seventh, held at 0 from below: 20 - 30 gives 0 and
    // 90 - 30 gives 60.
    run({event(ControllerSet, {0, 3, 7, 4, 5, 20, 30}),
         event(ControllerSet, {0, 3, 7, 4, 5, 90, 30})});
    EXPECT_EQ(takeSynthBytes(), joined({controlBytes(4, 7, 0), controlBytes(4, 7, 60)}));
    EXPECT_FALSE(actions.controllerSlots().isOn(3));
}

class ControllerSlotTest : public EventActionsTest {
  protected:
    void setSlot(int slot, int kind, int source, int offset = 0) {
        run({event(ControllerSet, {0, slot, 11, 2, kind, source, offset})});
    }
    ControllerSlots& slots() { return actions.controllerSlots(); }
};

TEST_F(ControllerSlotTest, StepsHalfAheadOfTheMovement) {
    readings.z1 = 100;
    setSlot(0, 3, 1);
    slots().updateSlot(0);
    // 150 goes out in seven bits.
    EXPECT_EQ(takeSynthBytes(), controlBytes(2, 11, 150 & 0x7F));
    // The last value is the 150 that was sent, not the reading of 100. Half of the move from 150
    // to 151 is cut to 0, so nothing goes out and 150 stays the last value.
    readings.z1 = 151;
    slots().updateSlot(0);
    EXPECT_TRUE(takeSynthBytes().empty());
    readings.z1 = 10;
    slots().updateSlot(0);
    // last 150, value 10: the step is -70, so 10 - 70 goes out as 0 - 60 in seven bits.
    EXPECT_EQ(takeSynthBytes(), controlBytes(2, 11, (10 - 70) & 0x7F));
}

TEST_F(ControllerSlotTest, SmallMoveFromZeroSendsNothing) {
    readings.dials[2] = 41;
    // Source 3 is dials[2], and 41 less the offset 40 is 1, whose half is cut to 0.
    setSlot(1, 4, 3, 40);
    slots().updateSlot(1);
    EXPECT_TRUE(takeSynthBytes().empty());
}

TEST_F(ControllerSlotTest, PositionsCountOnlyWhileTheStickIsDown) {
    readings.x1 = 80, readings.z1 = 10, readings.set1 = 20;
    readings.y2 = 27, readings.z2 = 50, readings.set2 = 20;
    setSlot(0, 1, 1);
    // The expected 150 is what a reading of 100 gives, and 100 is 127 - 27: source 21 takes y2
    // upside down.
    setSlot(1, 2, 21);
    slots().updateSlot(0);
    EXPECT_TRUE(takeSynthBytes().empty());
    slots().updateSlot(1);
    EXPECT_EQ(takeSynthBytes(), controlBytes(2, 11, 150 & 0x7F));
    // One above set1 is enough for x1 to count: 80 plus half of 80 is 120.
    readings.z1 = 21;
    slots().updateSlot(0);
    EXPECT_EQ(takeSynthBytes(), controlBytes(2, 11, 120));
}

TEST_F(ControllerSlotTest, UnknownSourcesAndSlotNumbersOutsideTheTable) {
    readings.z1 = 127;
    setSlot(0, 3, 5);  // an unknown height source reads -1, held at 0: nothing moves
    setSlot(1, 1, 5);
    setSlot(2, 9, 1);
    setSlot(16, 3, 1);
    setSlot(255, 3, 1);
    for (int slot : {0, 1, 2, 16, 255, -1}) {
        slots().updateSlot(slot);
    }
    EXPECT_TRUE(takeSynthBytes().empty());
    EXPECT_FALSE(slots().isOn(16));
}

TEST_F(ControllerSlotTest, ResetLastValuesStartsTheStepOver) {
    readings.dials[0] = 100;
    setSlot(0, 4, 1);
    slots().updateSlot(0);
    // Without this the second update would start from 150 and send 100 - 25 = 75 instead of 150
    // again.
    slots().resetLastValues();
    slots().updateSlot(0);
    EXPECT_EQ(takeSynthBytes(),
              joined({controlBytes(2, 11, 150 & 0x7F), controlBytes(2, 11, 150 & 0x7F)}));
}

}  // namespace
