// The pieces conductor plays in place of the numbered scores: how each kind of file is read,
// the turn they play in, where the list ends, and s NAME finding a MIDI file.
#include <algorithm>
#include <string>
#include <vector>

#include "conductor/player/ScoreList.h"
#include "conductor/score/MidiToScore.h"
#include "conductor/score/Piece.h"
#include "conductor/score/ScoreEvent.h"
#include "tests/score/ScoreFixture.h"
#include "toolkit/MidiFile.h"

namespace {

// One quarter note, key 60 on channel 1, at 120 bpm.
const Bytes kOneNote = testsupport::midiFileBytes(
    0, 96, {{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});

// Converts with default options, so the expected scores come from the same converter Piece is
// checked against. The checks are EXPECT because ASSERT cannot be used in a function that returns
// a value.
Bytes scorecScoreOf(const Bytes& midiFile) {
    MidiFile file;
    EXPECT_TRUE(file.read(midiFile.data(), midiFile.size())) << file.getError();
    Bytes score;
    EXPECT_TRUE(MidiToScore({}).convert(file, score));
    return score;
}

using PieceTest = ScoreFixture;

// A MIDI file is known by its name or by its header; .p is taken as it is; anything else is a
// score text.
TEST_F(PieceTest, EachKindOfFileBecomesTheScoreScorecMakesOfIt) {
    // The text "0 measure, 0 beat" must become two events without data, three bytes each: length
    // 3, the type, delta 0.
    const Bytes textScore = joined({scoreEvent(Measure, 0), scoreEvent(Beat, 0)});
    // A whole event: the first byte, 5, counts itself and the four bytes after it.
    const Bytes raw = {5, 22, 0, 1, 60};
    const struct {
        const char* file;
        Bytes bytes;
        Bytes score;
    } cases[] = {
        {"song.mid", kOneNote, scorecScoreOf(kOneNote)},
        {"SONG.MIDI", kOneNote, scorecScoreOf(kOneNote)},
        {"song.bin", kOneNote, scorecScoreOf(kOneNote)},
        {"raw.p", raw, raw},
        {"piece.txt",
         {'0', ' ', 'm', 'e', 'a', 's', 'u', 'r', 'e', '\n', '0', ' ', 'b', 'e', 'a', 't', '\n'},
         textScore},
    };
    for (const auto& c : cases) {
        writeScore(c.file, c.bytes);
        Piece piece;
        // The path given here includes the directory, while getName below must return the bare
        // file name.
        ASSERT_TRUE(piece.read(dir.file(c.file))) << c.file << ": " << piece.getError();
        EXPECT_EQ(piece.getScore(), c.score) << c.file;
        EXPECT_EQ(piece.getName(), c.file);
    }
}

TEST_F(PieceTest, FileNamedMidiThatIsNoneSaysWhy) {
    // The .mid ending alone makes this a MIDI file, so the wrong first four bytes are an error and
    // the file is not tried as a score text.
    writeScore("song.mid", {'R', 'I', 'F', 'F'});
    Piece piece;
    EXPECT_FALSE(piece.read("song.mid"));
    EXPECT_EQ(piece.getError(), "song.mid: not a Standard MIDI File: it does not start with MThd");
}

class PieceListTest : public ScoreFixture {
  protected:
    // Hands the player a list but opens nothing; a test calls nextScore to open the first piece. A
    // failed ASSERT leaves only this helper, and the test goes on.
    void playPieces(const std::vector<std::string>& files) {
        ScoreList list;
        ASSERT_TRUE(list.readPieces(files)) << list.getError();
        player.setScores(std::move(list));
    }
    // Runs one player operation and returns what it printed. Google Test allows one stdout capture
    // at a time, so this must not be called inside another capture.
    std::string printedBy(void (ScorePlayer::*operation)()) {
        testing::internal::CaptureStdout();
        (player.*operation)();
        return testing::internal::GetCapturedStdout();
    }
    // Plays by the clock until the open score ends.
    std::string printedUntilTheEnd() {
        testing::internal::CaptureStdout();
        player.toggleNoBatonMode();
        // The playing state stays set from one piece to the next, so a run can pass through the
        // rest of the list. The limit of 100 passes, 5000 on the clock, keeps a score that does
        // not end from hanging the test.
        for (int pass = 0; pass < 100 && player.getState().playing; ++pass) {
            currentTime += 50;
            player.playbackStep();
        }
        player.toggleNoBatonMode();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(PieceListTest, PiecesPlayInTheirOrderNamedOnTheScreen) {
    writeScore("b.p", joined({scoreEvent(SingleNoteOn, 0, {1, 62, 50}), scoreEvent(Beat, 0)}));
    writeScore("a.p", scoreEvent(SingleNoteOn, 0, {1, 60, 50}));
    // A numbered score lies beside the pieces; were it played, key 70 would sound.
    writeScore("score0.p", scoreEvent(SingleNoteOn, 0, {1, 70, 50}));
    playPieces({"b.p", "a.p"});
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore), "SCORE b.p\n");
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore), "SCORE a.p\n");
    // Drops whatever opening the two pieces sent, so that the comparison below sees only the bytes
    // of one playback step.
    takeSynthBytes();
    currentTime = 1;
    player.playbackStep();
    // The event's channel 1 is 0 in the status byte, and its velocity 50 is sent as 51.
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
}

// Only a MIDI file's heading says, on a line of its own, what its conversion chose.
TEST_F(PieceListTest, AMidiPiecesHeadingIsFollowedByWhatItsConversionChose) {
    writeScore("one.mid", kOneNote);
    writeScore("a.p", scoreEvent(SingleNoteOn, 0, {1, 60, 50}));
    playPieces({"one.mid", "a.p"});
    // At 120 bpm the quarter lasts 500 ms, exactly 50 ticks of 10 ms, so no event has to move.
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore),
              "SCORE one.mid\n  4/4 in 4 beats of 1 quarter; no pickup; 1 bar, 1 beat; a tick of "
              "10 ms, events moved by up to 0.000 ms\n");
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore), "SCORE a.p\n");
}

// Once through, then nothing open: z has nothing to play, and the next-score switch starts the
// first piece again.
TEST_F(PieceListTest, ListEndsAfterItsLastPieceAndTheSwitchStartsTheFirstAgain) {
    writeScore("a.p", scoreEvent(SingleNoteOn, 0, {1, 60, 50}));
    writeScore("b.p", scoreEvent(SingleNoteOn, 0, {1, 62, 50}));
    playPieces({"a.p", "b.p"});
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore), "SCORE a.p\n");
    // One run covers both pieces: a.p ends, b.p opens without the switch, and after b.p nothing is
    // left to open.
    EXPECT_EQ(printedUntilTheEnd(),
              "END OF SCORE\nSCORE b.p\nEND OF SCORE\n"
              "END OF THE PIECES (the next-score switch starts the first "
              "again)\n");
    EXPECT_FALSE(player.getState().playing);
    EXPECT_FALSE(player.isScoreOpen());
    EXPECT_EQ(printedBy(&ScorePlayer::nextScore), "SCORE a.p\n");
    EXPECT_TRUE(player.getState().playing);
}

// No playback step runs between the presses, so b.p is still open at the third one. The wrap must
// therefore work from an open last piece as well as from an ended list.
TEST_F(PieceListTest, SwitchAtTheLastPieceWrapsToTheFirst) {
    writeScore("a.p", scoreEvent(Beat, 0));
    writeScore("b.p", scoreEvent(Beat, 0));
    playPieces({"a.p", "b.p"});
    for (const char* heading : {"SCORE a.p\n", "SCORE b.p\n", "SCORE a.p\n"}) {
        EXPECT_EQ(printedBy(&ScorePlayer::nextScore), heading);
    }
}

// The pieces are read when the list is made: a file changed or removed later plays as it was.
TEST_F(PieceListTest, PiecesAreReadOnceWhenTheListIsMade) {
    writeScore("a.p", scoreEvent(SingleNoteOn, 0, {1, 60, 50}));
    playPieces({"a.p"});
    // Empties the file after the list was read but before the piece is opened; a player that went
    // back to the disk would find no note to sound.
    writeScore("a.p", {});
    printedBy(&ScorePlayer::nextScore);
    takeSynthBytes();
    currentTime = 1;
    player.playbackStep();
    EXPECT_EQ(takeSynthBytes(), noteOnBytes(0, 60, 51));
}

TEST_F(PieceListTest, ListThatCannotBeReadKeepsTheNumberedScores) {
    writeScore("a.p", scoreEvent(Beat, 0));
    ScoreList list;
    // The first file is readable and the second is missing. One failure rejects the whole list, so
    // a.p is not kept either and the size stays that of the numbered scores.
    EXPECT_FALSE(list.readPieces({"a.p", "missing.mid"}));
    EXPECT_EQ(list.getError(), "missing.mid: no such file");
    EXPECT_EQ(list.size(), ScoreList::kScoreFiles);
}

using SelectScoreTest = ScoreFixture;

TEST_F(SelectScoreTest, NameWithoutScoreFileOpensItsMidiFileConverted) {
    writeScore("song.mid", kOneNote);
    ASSERT_TRUE(player.openScore("song"));
    testing::internal::CaptureStdout();
    player.startScore();
    takeSynthBytes();
    // The score waits for a baton strike, so the test gives one at 200 and takes one more step
    // before it collects the bytes.
    strike(200);
    runUntil(201);
    testing::internal::GetCapturedStdout();
    const Bytes sent = takeSynthBytes();
    const Bytes note = noteOnBytes(0, 60, 100);
    // Searches for the note-on instead of comparing everything sent, so other messages around it
    // do not matter.
    EXPECT_NE(std::search(sent.begin(), sent.end(), note.begin(), note.end()), sent.end());
}

// s converts as the pieces named at the start were, but for their beat list, which is theirs.
TEST_F(SelectScoreTest, NameOfAMidiFileIsConvertedAsThePiecesWereAndSaysHow) {
    writeScore("song.mid", kOneNote);
    MidiToScore::Options options;
    // With a tick of 7 ms the quarter's end at 500 ms falls between ticks: 71 ticks make 497 ms
    // and 72 make 504, so the nearer one moves it by the 3.000 ms printed below.
    options.tickMs = 7;
    // Two entries that must not reach the conversion made by openScore: the line it prints still
    // counts 1 beat.
    options.beatList = {{0.0, true}, {250.0, false}};
    ScoreList list;
    // No piece is named; the list only brings the options to the player.
    ASSERT_TRUE(list.readPieces({}, options)) << list.getError();
    player.setScores(std::move(list));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.openScore("song"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  4/4 in 4 beats of 1 quarter; no pickup; 1 bar, 1 beat; a tick of 7 ms, events "
              "moved by up to 3.000 ms\n");
}

TEST_F(SelectScoreTest, ScoreFileComesBeforeTheMidiFileOfItsName) {
    writeScore("song.mid", kOneNote);
    // Key 72 here against key 60 in the MIDI file tells which of the two was opened.
    writeScore("song.p", scoreEvent(SingleNoteOn, 0, {1, 72, 50}));
    ASSERT_TRUE(player.openScore("song"));
    testing::internal::CaptureStdout();
    player.startScore();
    takeSynthBytes();
    currentTime = 1;
    player.playbackStep();
    testing::internal::GetCapturedStdout();
    const Bytes sent = takeSynthBytes();
    // Must be an ASSERT, since the next line takes three bytes from the start and would run past
    // the end of a shorter result.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), noteOnBytes(0, 72, 51));
}

TEST_F(SelectScoreTest, MidiFileThatCannotBeConvertedSaysWhyAndIsNotOpen) {
    // The right MThd mark with only two bytes after it, so the file is recognized as MIDI and
    // fails later, in its header.
    writeScore("song.mid", {'M', 'T', 'h', 'd', 0, 0});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player.openScore("song"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "song.mid: the MThd header is cut short; the file is truncated\n");
    EXPECT_FALSE(player.isScoreOpen());
}

// Finding no file only returns false; a message is printed when a file exists but cannot be
// converted, as in the test before.
TEST_F(SelectScoreTest, NameWithNeitherFileIsNotFoundSilently) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player.openScore("song"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
