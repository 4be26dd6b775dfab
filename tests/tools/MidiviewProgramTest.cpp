// midiview itself on files: a Standard MIDI File shown event by event at its times, and other
// files still read as a stream of bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

testsupport::ProgramRun midiview(const testsupport::TempDir& dir, const std::string& file) {
    return testsupport::runProgram(MIDIVIEW_BINARY, {file}, {}, dir.path());
}

// Two beats of a chord at 10 ms a tick, then a single note on the second track; scorec
// renders it as the player plays it in no-baton mode.
TEST(MidiviewFile, ConvertedPieceShowsEveryEventInOrderAtItsTime) {
    testsupport::TempDir dir;
    testsupport::writeText(dir.file("piece.txt"),
                           "0 tempo 40 0\n"
                           "0 program 1 19\n"
                           "0 measure\n"
                           "0 beat\n"
                           "0 chord 1 c4 70 e4 80\n"
                           "48 chordoff 1\n"
                           "0 beat\n"
                           "0 note 2 g3 90\n"
                           "24 noteoff 2 g3\n"
                           "24 beat\n");
    const testsupport::ProgramRun converted =
        testsupport::runProgram(SCOREC_BINARY, {"piece.txt", "piece.mid"}, {}, dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    const testsupport::ProgramRun shown = midiview(dir, "piece.mid");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "Reading piece.mid: a Standard MIDI File, format 1, 3 tracks\n"
              "   0.000  track name conductor\n"
              "   0.000  time signature 3/4\n"
              "   0.000  tempo 125.00 bpm (480000 us a quarter)\n"
              "   0.000  track name track 1\n"
              "   0.000  ch  1  program 19\n"
              "   0.000  ch  1  note on  C4   vel  71  ########\n"
              "   0.000  ch  1  note on  E4   vel  81  ##########\n"
              "   0.000  track name track 2\n"
              "   0.480  ch  1  note off C4\n"
              "   0.480  ch  1  note off E4\n"
              "   0.480  ch  1  note on  G3   vel  92  ###########\n"
              "   0.720  ch  1  note off G3\n");
    EXPECT_EQ(shown.err, "");
}

// Times follow the tempo map across the tracks of a format 1 file: 96 ticks are half a second
// at 120 bpm, a quarter of one after the tempo doubles.
TEST(MidiviewFile, TimesFollowTheTempoChangesOfAnotherTrack) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("two.mid"),
                            testsupport::midiFileBytes(
                                1, 96,
                                {{0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00},
                                 {0x00, 0x90, 60, 100, 0x60, 0x90, 62, 100, 0x60, 0x80, 62, 0, 0x00,
                                  0xFF, 0x2F, 0x00}}));
    const testsupport::ProgramRun shown = midiview(dir, "two.mid");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "Reading two.mid: a Standard MIDI File, format 1, 2 tracks\n"
              "   0.000  ch  1  note on  C4   vel 100  ############\n"
              "   0.500  tempo 240.00 bpm (250000 us a quarter)\n"
              "   0.500  ch  1  note on  D4   vel 100  ############\n"
              "   0.750  ch  1  note off D4\n");
}

// A key signature of four flats on the first track names the notes of the second from its time
// on, and one of two sharps after it names them in sharps again.
TEST(MidiviewFile, NamesNotesByTheKeySignatureInForce) {
    testsupport::TempDir dir;
    testsupport::writeBytes(
        dir.file("keys.mid"),
        testsupport::midiFileBytes(1, 96,
                                   {{0x60, 0xFF, 0x59, 0x02, 0xFC, 0x00, 0x60, 0xFF, 0x59, 0x02,
                                     0x02, 0x00, 0x00, 0xFF, 0x2F, 0x00},
                                    {0x00, 0x90, 68,   100,  0x60, 0x90, 68,   0,    0x00, 0x90,
                                     68,   100,  0x60, 0x80, 68,   0,    0x00, 0xFF, 0x2F, 0x00}}));
    const testsupport::ProgramRun shown = midiview(dir, "keys.mid");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "Reading keys.mid: a Standard MIDI File, format 1, 2 tracks\n"
              "   0.000  ch  1  note on  G#4  vel 100  ############\n"
              "   0.500  key signature 4 flats major\n"
              "   0.500  ch  1  note off Ab4\n"
              "   0.500  ch  1  note on  Ab4  vel 100  ############\n"
              "   1.000  key signature 2 sharps major\n"
              "   1.000  ch  1  note off G#4\n");
}

// A file that does not start as a MIDI file does is the bytes a program wrote: messages,
// running status and real-time bytes as a stream brings them.
TEST(MidiviewFile, BytesThatAreNoMidiFileStillReadAsAStream) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.raw"), {0x90, 60, 100, 0xF8, 62, 90, 0x80, 60, 0});
    const testsupport::ProgramRun shown = midiview(dir, "take.raw");
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::istringstream lines(shown.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Watching take.raw");
    std::vector<std::string> texts;
    while (std::getline(lines, line)) {
        // The seconds since the start come first, whatever they are.
        texts.push_back(line.substr(10));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "ch  1  note on  C4   vel 100  ############", "system 0xf8",
                         "ch  1  note on  D4   vel  90  ###########", "ch  1  note off C4"}));
}

TEST(MidiviewFile, BrokenMidiFileIsRefusedInOneLine) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("cut.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0});
    const testsupport::ProgramRun shown = midiview(dir, "cut.mid");
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(shown.err,
              "midiview: cut.mid: the MThd header is cut short; the file is truncated\n");
}

}  // namespace
