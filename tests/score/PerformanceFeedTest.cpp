/*
 * Checks what the player reports to a listener as it performs. HeardPerformance is the player's
 * Lead and turns the calls it gets into lines of text. The fixtures attach it in their
 * constructors, before a score starts; the tests then set readings, strike, let time run and
 * compare the lines they take. One fixture plays from strike to strike, the other follows a
 * rehearsed take.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "conductor/follow/RehearsalMemory.h"
#include "conductor/lead/Lead.h"
#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreOutline.h"
#include "tests/score/ExactPassFixture.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/TakeFile.h"
#include "toolkit/Recording.h"

namespace {

// Writes down what it hears, one line an event, as a listener of the performance would take it.
class HeardPerformance : public Lead {
  public:
    void started(const Position& at) override {
        add("started at beat " + std::to_string(at.fileBeat));
    }
    // A beat that is both struck and predicted is written as struck, and one that is neither as by
    // the clock. The milliseconds are cut to a whole number.
    void beat(const Beat& beat) override {
        add("beat " + std::to_string(beat.bar) + "." + std::to_string(beat.beatInBar) +
            (beat.struck      ? " struck "
             : beat.predicted ? " predicted "
                              : " clock ") +
            std::to_string(static_cast<int>(beat.msPerBeat)));
    }
    void stopped() override { add("stopped"); }
    void pieceStarted(const std::string& name, const ScoreOutline& outline) override {
        std::string notes;
        for (const ScoreOutline::Note& note : outline.notes()) {
            notes += " " + std::to_string(note.key) + "@" + std::to_string(note.beat) + "+" +
                     std::to_string(note.beats);
        }
        add("piece " + name + ", " + std::to_string(outline.bars()) + " bars, " +
            std::to_string(outline.beatCount()) + " beats of " +
            std::to_string(static_cast<int>(outline.writtenMsPerBeat(0))) + " ms, notes" + notes);
    }
    void strike(const Strike& strike) override {
        add("strike " + std::to_string(strike.stick) + " at " + std::to_string(strike.velocity) +
            (strike.counted ? " counted" : " not counted"));
    }
    void sticks(const Sticks& sticks) override {
        add("sticks " + std::to_string(sticks.x[0]) + "," + std::to_string(sticks.y[0]) + "," +
            std::to_string(sticks.z[0]) + (sticks.down[0] ? " down" : " up") + " / " +
            std::to_string(sticks.x[1]) + "," + std::to_string(sticks.y[1]) + "," +
            std::to_string(sticks.z[1]) + (sticks.down[1] ? " down" : " up"));
    }
    void playerState(PlayerState state) override {
        // The state's number picks its name, so the names must stand in the order of PlayerState's
        // values, and a new state needs one here.
        const char* const names[] = {"stopped", "playing", "waiting for a strike", "holding",
                                     "by the clock"};
        add(std::string("state ") + names[static_cast<int>(state)]);
    }
    void loudness(const Loudness& loudness) override {
        add("loudness " + std::to_string(loudness.dynamics) + " " + std::to_string(loudness.value));
    }

    std::vector<std::string> take() { return std::move(heard); }

  private:
    void add(const std::string& line) { heard.push_back(line); }
    std::vector<std::string> heard;
};

class PerformanceFeedTest : public ScoreFixture {
  protected:
    PerformanceFeedTest() { player.setLead(&heard); }

    void strikeAt(int time, int velocity) {
        // Set before strike(time), so that the velocity is in place when the strike comes.
        readings.trigger1Value = static_cast<std::int16_t>(velocity);
        strike(time);
    }

    HeardPerformance heard;
};

// Two bars of two beats at 96 ticks, the last beat held, a chord over the first bar and a note
// in the second.
Bytes twoBars() {
    // A delta counts from the event before, so the single note starts at 96 + 96 + 48 = 240 ticks,
    // beat 2.5. The closing Rest gives the last beat its 96 ticks.
    return joined({scoreEvent(Measure, 0), scoreEvent(Beat, 0),
                   scoreEvent(ChordOn, 0, {1, 60, 50, 64, 50}), scoreEvent(Beat, 96),
                   scoreEvent(ChordOff, 96, {1}), scoreEvent(Measure, 0), scoreEvent(Beat, 0),
                   scoreEvent(SingleNoteOn, 48, {1, 67, 50}),
                   scoreEvent(SingleNoteOff, 48, {1, 67}), scoreEvent(Hold, 0), scoreEvent(Beat, 0),
                   scoreEvent(Rest, 96)});
}

TEST_F(PerformanceFeedTest, AListenerHearsATakeInTheOrderItHappened) {
    startWith(twoBars());
    runUntil(10);
    strikeAt(1000, 70);
    runUntil(1040);
    strikeAt(1040, 20);
    runUntil(1200);
    // The second stick's reading is set by hand, as strikeAt fills in only the first's. It is told
    // but releases no beat.
    readings.trigger2Time = 1200;
    readings.trigger2Value = 90;
    strikeAt(1500, 80);
    runUntil(1600);
    strikeAt(2000, 90);
    runUntil(2500);
    strikeAt(2960, 100);
    runUntil(3500);
    // The length told with a beat is the time since the last counted strike: 1500 - 1000 = 500,
    // 2960 - 2000 = 960, and 0 for the first. Before the held beat the player reports holding
    // where it otherwise reports waiting.
    EXPECT_EQ(heard.take(),
              (std::vector<std::string>{
                  "piece score0.p, 2 bars, 4 beats of 96 ms, notes 60@0.000000+2.000000 "
                  "64@0.000000+2.000000 67@2.500000+0.500000",
                  "started at beat 0",
                  "state waiting for a strike",
                  "loudness 0 64",
                  "strike 1 at 70 counted",
                  "beat 1.1 struck 0",
                  "state playing",
                  "state waiting for a strike",
                  "strike 1 at 20 not counted",
                  "strike 2 at 90 not counted",
                  "strike 1 at 80 counted",
                  "beat 1.2 struck 500",
                  "state playing",
                  "state waiting for a strike",
                  "strike 1 at 90 counted",
                  "beat 2.1 struck 500",
                  "state playing",
                  "state holding",
                  "strike 1 at 100 counted",
                  "beat 2.2 struck 960",
                  "stopped",
                  "state stopped",
              }));
}

TEST_F(PerformanceFeedTest, SticksAreToldAsTheReadingsStand) {
    readings.x1 = 10;
    readings.y1 = 20;
    // Down or up comes from z against the set value: 90 over 50 is down, 5 under 50 is up.
    readings.z1 = 90;
    readings.set1 = 50;
    readings.x2 = 100;
    readings.y2 = 110;
    readings.z2 = 5;
    readings.set2 = 50;
    player.tellSticks();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"sticks 10,20,90 down / 100,110,5 up"}));
}

TEST_F(PerformanceFeedTest, ThePlayerByTheClockAndTheLoudnessLedAreTold) {
    // Both settings are made before the score starts, and no strike is given. Other lines may be
    // heard too, so these two are only looked for among them.
    player.setDynamics(FromStrike);
    player.toggleNoBatonMode();
    startWith(joined({scoreEvent(Beat, 0), scoreEvent(Beat, 96), scoreEvent(Rest, 96)}));
    runUntil(5);
    const std::vector<std::string> lines = heard.take();
    for (const char* told : {"state by the clock", "loudness 1 64"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), told), lines.end()) << told;
    }
}

// Follow mode tells apart the beats a strike released from those it passed at their predicted
// time: a rehearsed piece, steady strikes, then none.
class FollowFeedTest : public ExactPassFixture {
  protected:
    FollowFeedTest() {
        player.useFollowMode(passTime, 0.25);
        player.setLead(&heard);
    }

    HeardPerformance heard;
};

TEST_F(FollowFeedTest, BeatsPassedWithoutTheirStrikeAreToldAsPredicted) {
    // 80 quarter milliseconds are a 20 ms tick, so a beat is written as 24 * 20 = 480 ms, while
    // the take and the strikes go at 500. With no Measure the whole piece counts as bar 1.
    std::vector<Bytes> events{scoreEvent(TempoSet, 0, {80, 0})};
    for (int k = 0; k < 12; ++k) {
        events.push_back(scoreEvent(Beat, k == 0 ? 0 : 24));
        events.push_back(scoreEvent(SingleNoteOn, 0, {1, static_cast<std::uint8_t>(40 + k), 50}));
    }
    std::vector<double> rehearsed;
    for (int k = 0; k <= 12; ++k) {
        rehearsed.push_back(1000 + 500 * k);
    }
    Recording take;
    ASSERT_TRUE(take.read(testsupport::takeFile("score0.p", rehearsed)));
    RehearsalMemory memory;
    ASSERT_TRUE(memory.learn(take, "take.mid", {"score0.p"})) << memory.getMessage();
    player.followRehearsal(memory);
    startWith(joined(events));
    // The sixth and last strike comes at 3500 ms. The seventh beat is due at 4000, and sleeping
    // until 5500 lets it pass unstruck.
    for (int k = 0; k < 6; ++k) {
        strikeAt(1000 + 500 * k, 1000 + 500 * k);
    }
    sleepUntil(1000 + 500 * 9);
    std::vector<std::string> beats;
    for (const std::string& line : heard.take()) {
        // Searching back from position 0 matches only at the start of a line. The cut at the last
        // space drops the milliseconds, which are not compared here.
        if (line.rfind("beat ", 0) == 0) {
            beats.push_back(line.substr(0, line.rfind(' ')));
        }
    }
    // Asserted because beats[6] is read below; further beats may have passed as well.
    ASSERT_GE(beats.size(), 7u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(beats[k], "beat 1." + std::to_string(k + 1) + " struck") << k;
    }
    EXPECT_EQ(beats[6], "beat 1.7 predicted");
}

}  // namespace
