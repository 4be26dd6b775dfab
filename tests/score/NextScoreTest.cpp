/*
 * Checks what happens when the next-score switch is used or a score runs out: which file opens,
 * what is printed, what reaches the synthesizer and baton outputs, and whether playback goes on.
 * The tests move a player by setting currentTime and calling playbackStep, then compare the
 * captured text and the recorded bytes. A second group drives random, oversized and truncated
 * scores through many passes, and judges them by the notes still sounding after the synthesizer
 * port is reopened.
 */
#include <random>
#include <string>
#include <vector>

#include "conductor/score/ScoreEvent.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/score/ScoreFixture.h"

namespace {

using NextScoreTest = ScoreFixture;

// Reaches the baton output once for a score that starts; a missing score adds nothing to it.
const Bytes kReportingOn = {160, 17, 127};

std::string nextScoreOutput(ScorePlayer& player) {
    testing::internal::CaptureStdout();
    player.nextScore();
    return testing::internal::GetCapturedStdout();
}

TEST_F(NextScoreTest, CyclesThroughTheFiveNumberedScores) {
    for (int n = 0; n < 5; ++n) {
        writeScore("score" + std::to_string(n) + ".p", scoreEvent(Beat, 0));
    }
    // The sixth use wraps from score4 to score0. Six starts at three bytes apiece leave 18 bytes
    // on the baton output.
    for (int n : {0, 1, 2, 3, 4, 0}) {
        EXPECT_EQ(nextScoreOutput(player), "SCORE" + std::to_string(n) + "       \n");
    }
    EXPECT_EQ(batonBytes().size(), 6 * kReportingOn.size());
}

TEST_F(NextScoreTest, SustainGoesOffBeforeTheScoreStarts) {
    writeScore("score0.p", scoreEvent(Beat, 0));
    nextScoreOutput(player);
    Bytes bytes = takeSynthBytes();
    // Sustain off takes 3 bytes on each of 16 channels, 48 in all, and another 96 bytes follow.
    // The first six show the channel order: 15 comes first, then 0.
    ASSERT_EQ(bytes.size(), 16u * 3 + 16u * 6);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6),
              joined({controlBytes(15, 64, 0), controlBytes(0, 64, 0)}));
    EXPECT_EQ(batonBytes(), kReportingOn);
    EXPECT_TRUE(player.getState().playing);
}

TEST_F(NextScoreTest, MissingScoreIsReportedAndPlaybackKeepsItsState) {
    writeScore("score0.p", scoreEvent(Beat, 0));
    nextScoreOutput(player);
    // Only the open score is lost here: playing stays true and the baton gets no second message.
    // When a score ends by itself and the next is missing, playback stops instead.
    EXPECT_EQ(nextScoreOutput(player), "SCORE1       \nMUSIC SCORE FILE NOT FOUND\n");
    EXPECT_FALSE(player.isScoreOpen());
    EXPECT_TRUE(player.getState().playing);
    EXPECT_EQ(batonBytes(), kReportingOn);
}

TEST_F(NextScoreTest, EndInsideAnEventMovesToTheNextScoreFromItsFirstEvent) {
    // The second event gives its length as 6, but the file holds five of those bytes. The reader
    // has to take that as the end of the score and not sound key 62 with a made-up velocity.
    startWith(joined({scoreEvent(SingleNoteOn, 0, {1, 60, 50}), Bytes{6, 22, 0, 1, 62}}));
    writeScore("score1.p", joined({scoreEvent(SingleNoteOn, 0, {1, 70, 50}), scoreEvent(Beat, 0)}));
    testing::internal::CaptureStdout();
    currentTime = 1;
    player.playbackStep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "END OF SCORE\nSCORE1       \n");
    Bytes bytes = takeSynthBytes();
    // Velocity 50 in the score goes out as 51. Other bytes of the change to score1 follow in the
    // same pass, so just the first three are compared.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), noteOnBytes(0, 60, 51));
    // The first event of score1 waits for the next pass, so key 70 sounds at time 2 and not within
    // the pass that ended score0.
    currentTime = 2;
    player.playbackStep();
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 70, 51));
}

TEST_F(NextScoreTest, EndWithTheNextScoreMissingStopsPlayback) {
    startWith(scoreEvent(SingleNoteOn, 0, {1, 60, 50}));
    testing::internal::CaptureStdout();
    currentTime = 1;
    player.playbackStep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "END OF SCORE\nSCORE1       \nMUSIC SCORE FILE NOT FOUND\n");
    EXPECT_FALSE(player.getState().playing);
}

TEST_F(NextScoreTest, EmptyScoresStopAfterEachNumberedFileEndedOnce) {
    for (int n = 0; n < 5; ++n) {
        writeScore("score" + std::to_string(n) + ".p", {});
    }
    // An empty file ends as soon as it starts, so one nextScore call runs through all five.
    // Stopping after one round keeps that chain from going round forever.
    std::string output = nextScoreOutput(player);
    std::string expected;
    for (int n = 0; n < 5; ++n) {
        expected += "SCORE" + std::to_string(n) + "       \nEND OF SCORE\n";
    }
    EXPECT_EQ(output, expected);
    EXPECT_FALSE(player.getState().playing);
}

// Whatever the bytes, playback runs through them without reading or writing out of bounds
// and without hanging; strikes come now and then as they would from a performer. Whatever it
// sounded, the reset that every closing of the port makes leaves no note on.
class MalformedScoreTest : public ScoreFixture {
  protected:
    void playThrough(const Bytes& score) {
        // A failed ASSERT leaves runThrough alone, so the port is still reopened and checked
        // afterwards. The bytes are not taken in between, which lets the check see the note-ons
        // together with the reset.
        runThrough(score);
        // Opening the port again closes it first, which resets it.
        ASSERT_EQ(synthOut.open(0), 0);
        EXPECT_TRUE(e2e::soundingNotes(e2e::messagesOf(takeSynthBytes())).empty());
    }

  private:
    void runThrough(const Bytes& score) {
        writeScore("fuzz.p", score);
        ASSERT_TRUE(player.openScore("fuzz"));
        testing::internal::CaptureStdout();
        player.startScore();
        // The pass limit ends a score that waits or loops: 3000 passes of 7 ms make 21 seconds of
        // playing time. Strikes fall 97 passes, or 679 ms, apart, well beyond the 100 ms within
        // which a second strike is ignored.
        for (int pass = 0; pass < 3000 && player.getState().playing; ++pass) {
            if (pass % 97 == 0) {
                readings.trigger1Pending = 1;
                readings.trigger1Time = currentTime;
            }
            // From halfway on, beats no longer hold the score back. The mode stays with the
            // player, so the next score played in the same test starts in it and toggles back if
            // it lasts this long.
            if (pass == 1500) {
                player.toggleNoBatonMode();
            }
            currentTime += 7;
            player.playbackStep();
        }
        testing::internal::GetCapturedStdout();
    }
};

Bytes randomBytes(std::mt19937& random, std::size_t count) {
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

TEST_F(MalformedScoreTest, RandomBytes) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // A fixed seed gives the same bytes on each run, so a failing score can be played again.
        std::mt19937 random(seed);
        playThrough(randomBytes(random, 2000));
    }
}

// Events framed well but of any type with any data: chords and notes on any channel and key,
// controllers, resets and tempo changes in any order, leaving notes on for the reset to end.
TEST_F(MalformedScoreTest, RandomEventsOfEveryType) {
    const std::vector<int> types = {
        ChordOn,           Beat,          ChordOff,     ProgramSet,  Rest,
        ChannelSet,        TempoSet,      SustainOff,   SustainOn,   HeightTempoToggle,
        VelocitySourceSet, BeatScale,     Reset,        ClockToggle, ControllerSet,
        SingleNoteOn,      SingleNoteOff, PitchBendSet, Measure};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        Bytes score;
        for (int event = 0; event < 200; ++event) {
            // Type and delta are drawn in statements of their own because the order in which call
            // arguments are evaluated is not fixed; drawn inside the call, one seed could give
            // different scores.
            const int type = types[random() % types.size()];
            const int delta = static_cast<int>(random() % 8);
            score = joined({score, scoreEvent(type, delta, randomBytes(random, random() % 12))});
        }
        playThrough(score);
    }
}

TEST_F(MalformedScoreTest, LengthByteOf255) {
    // Each huge event has 252 data bytes, against the 29 that the score compiler accepts. After
    // the first data byte 251 are left, an odd number, so they do not divide into pairs of key and
    // velocity.
    Bytes huge(255, 60);
    huge[0] = 255;
    huge[1] = ChordOn;
    huge[2] = 0;
    huge[3] = 1;
    playThrough(joined({huge, huge, scoreEvent(Beat, 3), huge}));
}

TEST_F(MalformedScoreTest, TruncatedScores) {
    Bytes whole = joined({scoreEvent(Reset, 0), scoreEvent(ChordOn, 0, {2, 60, 50, 64, 50}),
                          scoreEvent(ControllerSet, 0, {0, 3, 7, 0, 3, 1, 0}), scoreEvent(Beat, 24),
                          scoreEvent(Rest, 200), scoreEvent(Measure, 0)});
    // The whole score is 30 bytes long, so 31 prefixes are played, from the empty file to the
    // complete one. The cuts fall between events as well as after a length byte, a type and inside
    // data.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        playThrough(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    }
}

}  // namespace
