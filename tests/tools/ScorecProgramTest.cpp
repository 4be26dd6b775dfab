/*
 * Runs the scorec program through the shell and judges it by its exit status, what it prints and
 * the files it leaves. Apart from the help test, each test works in a temporary folder of its own:
 * it writes an input there, starts the program and then looks at the output, as bytes or through
 * MidiFile. The cases cover refused inputs and options, inputs above 64 MiB, an output on a full
 * disk, the choice of dynamics and the help text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Finished {
    int status;
    std::string printed;  // standard output and error
};

// The shell splits `arguments` at spaces, so paths in it must hold none, and `2>&1` folds the
// errors into the one pipe. The output is read to its end before pclose waits, since a program
// still printing into a full or closed pipe could not finish normally. A status of -1 means that
// no normal exit was seen.
Finished scorec(const std::string& arguments) {
    Finished run{-1, ""};
    FILE* pipe = ::popen((std::string(SCOREC_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.printed.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The search goes on behind the text just put in, so a `by` that holds `word` is not replaced
// again. `word` must not be empty: an empty one is found at every position and the loop would not
// end.
std::string replaced(std::string text, const std::string& word, const std::string& by) {
    for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += by.size()) {
        text.replace(at, word.size(), by);
    }
    return text;
}

// Cases with a bad option expect this whole text between the reason and the pointer to --help, so
// it has to change together with the usage scorec prints.
const char* const kUsage =
    "usage: scorec [--beat QUARTERS] [--beats-per-bar N|METER=N,...] [--beats FILE] "
    "[--tick-ms N] [--dynamics strike|height|dial] INPUT OUTPUT\n";

// One SysEx message, then key 60 held for 0x32 = 50 ticks of 96 to the quarter. At the default 120
// bpm that is 50 * 500 / 96 = 260.417 ms, which does not fall on a 10 ms tick; the conversion test
// below counts on both the SysEx and that remainder.
const Bytes kGoodFile = testsupport::midiFileBytes(
    0, 96,
    {{0x00, 0xF0, 0x01, 0xF7, 0x00, 0x90, 60, 100, 0x32, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});

// `printed` is compared after the temporary folder's path is taken out, so it names files bare.
struct Refusal {
    const char* name;
    Bytes input;
    const char* arguments;  // IN and OUT stand for the paths
    std::string printed;
    const char* inputName = "in.mid";
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) {
    return os << c.name;
}

class ScorecRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused conversion says why in one line and leaves an earlier OUTPUT as it was.
TEST_P(ScorecRefusal, PrintsOneLineAndLeavesTheOutputAlone) {
    testsupport::TempDir dir;
    const std::string input = dir.file(GetParam().inputName);
    testsupport::writeBytes(input, GetParam().input);
    testsupport::writeText(dir.file("out.p"), "earlier");
    const Finished run =
        scorec(replaced(replaced(GetParam().arguments, "IN", input), "OUT", dir.file("out.p")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(replaced(run.printed, dir.path() + "/", ""), GetParam().printed);
    const Bytes kept = testsupport::readFileBytes(dir.file("out.p"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
    // The input and out.p are the two entries; a third would be a file the refused run left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// Taking five bytes off the good file removes its End of Track and the velocity of its note off,
// so the track is shorter than its header says. The seven bytes of `0 beat` and a line end are
// refused here under the name in.mid, while the dynamics tests below convert the same bytes as
// in.txt.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ScorecRefusal,
    ::testing::Values(
        Refusal{"TruncatedFile", Bytes(kGoodFile.begin(), kGoodFile.end() - 5), "IN OUT",
                "scorec: in.mid: the file ends inside track 1 of 1; it is truncated\n"},
        Refusal{"GarbageAfterTheHeaderName",
                {'M', 'T', 'h', 'd', 0xFF, 0xFF},
                "IN OUT",
                "scorec: in.mid: the MThd header is cut short; the file is truncated\n"},
        Refusal{"EmptyFile",
                {},
                "IN OUT",
                "scorec: in.mid is empty; give a score text, a score file or a MIDI file\n"},
        Refusal{
            "HeaderWithoutTracks",
            {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96},
            "IN OUT",
            "scorec: in.mid: the file holds no track, so there is nothing to make a score of\n"},
        Refusal{"NamedAsAMidiFileButNotOne",
                {'0', ' ', 'b', 'e', 'a', 't', '\n'},
                "IN OUT",
                "scorec: in.mid: not a Standard MIDI File: it does not start with MThd\n"},
        // A binary file read as a score text must not clear the screen.
        Refusal{"ControlCharactersOfTheInputShownEscaped",
                {'0', ' ', 'b', 'e', 'a', 't', '\n', 0x1B, '[', '2', 'J', 0xFF, ' ', 'b', 'e', 'a',
                 't', '\n'},
                "IN OUT",
                "scorec: in.txt: line 2: \"\\x1b[2J\\xff\" is not a delta in ticks\n",
                "in.txt"},
        Refusal{"BadTickLength", kGoodFile, "--tick-ms 0 IN OUT",
                "scorec: --tick-ms takes whole milliseconds from 1 to 4095, not 0\n" +
                    std::string(kUsage) + "(scorec --help tells more)\n"},
        Refusal{"UnknownDynamics", kGoodFile, "--dynamics loud IN OUT",
                "scorec: --dynamics takes strike, height or dial, not loud\n" +
                    std::string(kUsage) + "(scorec --help tells more)\n"},
        Refusal{"BadBeat", kGoodFile, "--beat half IN OUT",
                "scorec: --beat takes a length in quarter notes, such as 2 or 1.5, not half\n" +
                    std::string(kUsage) + "(scorec --help tells more)\n"},
        // 7 is no note of a time signature.
        Refusal{"BadBeatsPerBar", kGoodFile, "--beats-per-bar 6/8=2,6/7=2 IN OUT",
                "scorec: --beats-per-bar takes a number of beats (1 to 64) or meters with theirs, "
                "such as 6/8=6,3/8=1, not 6/8=2,6/7=2\n" +
                    std::string(kUsage) + "(scorec --help tells more)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Larger than the 64 MiB scorec once read of any input.
constexpr std::size_t kLarge = (std::size_t{64} << 20) + 4096;
// The filler of the inputs below uses no key 61, the chords being filled with 60, so counting this
// key finds just the closing note. The score text spells it c#4.
constexpr int kLastKey = 61;

// A megabyte of comments after comments, and then the note.
Bytes scoreTextOfComments() {
    // Each line is 2 + 61 + 1 = 64 bytes, which divides kLarge, so the loop ends at exactly kLarge
    // and the 33 bytes of the note fit in the 64 reserved beyond it.
    const std::string comment = "# " + std::string(61, '-') + "\n";
    std::string text;
    text.reserve(kLarge + 64);
    while (text.size() < kLarge) {
        text += comment;
    }
    text += "0 note 1 c#4 80\n24 noteoff 1 c#4\n";
    return Bytes(text.begin(), text.end());
}

// Chords for track 0, which the player reads and ignores, and then the note on track 1.
Bytes scoreFileOfIgnoredChords() {
    constexpr int kChordOn = 1;
    // The first byte of a record is its length: 32 here, the four bytes given and 28 filled with
    // 60. The closing pair follows the same form, 6 bytes for the note on and 5 for the note off
    // 24 ticks later, on track 1.
    Bytes chord{32, kChordOn, 0, 0};
    chord.resize(32, 60);
    Bytes score;
    score.reserve(kLarge + 64);
    while (score.size() < kLarge) {
        score.insert(score.end(), chord.begin(), chord.end());
    }
    score.insert(score.end(), {6, 22, 0, 1, kLastKey, 80, 5, 23, 24, 1, kLastKey});
    return score;
}

// A text event of 64 MiB before the note.
Bytes midiFileOfALongText() {
    Bytes track{0x00, 0xFF, 0x01};
    // The length of a meta event is written seven bits at a time, highest first, with 0x80 set on
    // all but the last byte. kLarge is 0x4001000 and comes out as A0 80 A0 00. Four such bytes
    // hold 28 bits, so kLarge has to stay below 256 MiB.
    for (int shift = 21; shift > 0; shift -= 7) {
        track.push_back(static_cast<std::uint8_t>(0x80 | ((kLarge >> shift) & 0x7F)));
    }
    track.push_back(static_cast<std::uint8_t>(kLarge & 0x7F));
    track.resize(track.size() + kLarge, 'x');
    track.insert(track.end(), {0x00, 0x90, kLastKey, 80, 0x30, 0x80, kLastKey, 0});
    return testsupport::midiFileBytes(0, 96, {track});
}

// The input is held as a function, not as bytes, so that its 64 MiB and more are built when its
// case runs and not for every case at once.
struct LargeInput {
    const char* name;
    Bytes (*bytes)();
    const char* inputName;
};

std::ostream& operator<<(std::ostream& os, const LargeInput& c) {
    return os << c.name;
}

class ScorecLargeInput : public ::testing::TestWithParam<LargeInput> {};

// Through a MIDI file when the input is one, then into a MIDI file: the note at the very end
// of the input is played.
TEST_P(ScorecLargeInput, IsReadToItsLastByte) {
    testsupport::TempDir dir;
    std::string input = dir.file(GetParam().inputName);
    testsupport::writeBytes(input, GetParam().bytes());
    // A MIDI input takes two runs, MIDI to score and score to MIDI, while the others need just the
    // second.
    if (MidiFile::looksLikeMidiFile(testsupport::readFileBytes(input).data(), 4)) {
        const Finished toScore = scorec(input + " " + dir.file("score.p"));
        ASSERT_EQ(toScore.status, 0) << toScore.printed;
        input = dir.file("score.p");
    }
    const Finished run = scorec(input + " " + dir.file("out.mid"));
    ASSERT_EQ(run.status, 0) << run.printed;
    const Bytes written = testsupport::readFileBytes(dir.file("out.mid"));
    MidiFile file;
    ASSERT_TRUE(file.read(written.data(), written.size())) << file.getError();
    int lastKeys = 0;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            lastKeys += event.kind() == 0x90 && event.data1 == kLastKey ? 1 : 0;
        }
    }
    EXPECT_EQ(lastKeys, 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScorecLargeInput,
                         ::testing::Values(LargeInput{"ScoreText", scoreTextOfComments, "in.txt"},
                                           LargeInput{"ScoreFile", scoreFileOfIgnoredChords,
                                                      "in.p"},
                                           LargeInput{"MidiFile", midiFileOfALongText, "in.mid"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scorec, ConvertsAMidiFileAndSaysWhatMovedAndWhatItDropped) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("song"), kGoodFile);
    const Finished run = scorec(dir.file("song") + " " + dir.file("song.p"));
    EXPECT_EQ(run.status, 0);
    // The 0.417 ms is the note off of kGoodFile, 260.417 ms in, moved to tick 26 at 260 ms.
    EXPECT_EQ(run.printed,
              "scorec: 4/4 in 4 beats of 1 quarter; no pickup; 1 bar, 1 beat; a tick of 10 ms, "
              "events moved by up to 0.417 ms\n"
              "scorec: dropped 1 SysEx messages\n");
    EXPECT_FALSE(testsupport::readFileBytes(dir.file("song.p")).empty());
}

std::string textOf(const std::string& path) {
    const Bytes bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A file beside the output named as it is with .new added is the user's: it stays.
TEST(Scorec, LeavesTheUsersFileNamedAsItsOutputAndNewAsItIs) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("chorale.mid"), kGoodFile);
    testsupport::writeText(dir.file("song.p.new"), "notes");
    EXPECT_EQ(scorec(dir.file("chorale.mid") + " " + dir.file("song.p")).status, 0);
    EXPECT_FALSE(testsupport::readFileBytes(dir.file("song.p")).empty());
    EXPECT_EQ(textOf(dir.file("song.p.new")), "notes");
}

// On a full disk the earlier output stays whole, and scorec says why it failed.
TEST(Scorec, KeepsAnEarlierOutputWholeOnAFullDiskAndEndsWithStatus1) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("disk"));
    testsupport::SmallDisk disk(dir.file("disk"), 64);
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    testsupport::writeBytes(dir.file("chorale.mid"), kGoodFile);
    const std::string output = dir.file("disk/out.p");
    // This has to come before fill(), which leaves no page free for it. scorec, started
    // afterwards, inherits the mount namespace and so meets the same full disk.
    testsupport::writeText(output, "earlier");
    disk.fill();
    const Finished run = scorec(dir.file("chorale.mid") + " " + output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.printed, "scorec: cannot write " + output +
                               ": no space left on device; it is left as it was\n");
    EXPECT_EQ(textOf(output), "earlier");
}

struct DynamicsCase {
    const char* name;
    const char* inputName;
    Bytes input;
    const char* word;
    std::uint8_t dynamics;
};

class ScorecDynamics : public ::testing::TestWithParam<DynamicsCase> {};

// conductor reads the DynamicsSet before the first Beat, so every note of the score follows it.
TEST_P(ScorecDynamics, StartsTheScoreWithTheDynamicsNamed) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file(GetParam().inputName), GetParam().input);
    const Finished run = scorec(std::string("--dynamics ") + GetParam().word + " " +
                                dir.file(GetParam().inputName) + " " + dir.file("out.p"));
    EXPECT_EQ(run.status, 0) << run.printed;
    const Bytes score = testsupport::readFileBytes(dir.file("out.p"));
    // The score opens with a record of 4 bytes: its length, type 38, a delta of 0 and the mode.
    // The size is asserted first since the comparison reads up to begin() + 4.
    ASSERT_GE(score.size(), 4u);
    EXPECT_EQ(Bytes(score.begin(), score.begin() + 4), (Bytes{4, 38, 0, GetParam().dynamics}));
}

const Bytes kScoreText = {'0', ' ', 'b', 'e', 'a', 't', '\n'};

INSTANTIATE_TEST_SUITE_P(
    Inputs, ScorecDynamics,
    ::testing::Values(DynamicsCase{"MidiFileByStrike", "in.mid", kGoodFile, "strike", 1},
                      DynamicsCase{"ScoreTextByHeight", "in.txt", kScoreText, "height", 2},
                      DynamicsCase{"ScoreTextByDial", "in.txt", kScoreText, "dial", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scorec, RefusesDynamicsForAMidiOutput) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("in.txt"), kScoreText);
    const Finished run =
        scorec("--dynamics strike " + dir.file("in.txt") + " " + dir.file("out.mid"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.printed, "scorec: --dynamics makes a score; a MIDI OUTPUT cannot carry it\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.mid")));
}

TEST(Scorec, HelpTellsHowAMidiFileBecomesAScoreAndWhatAScoreCannotCarry) {
    const Finished run = scorec("--help");
    EXPECT_EQ(run.status, 0);
    // Just these phrases are looked for, so the text around them may be reworded; one that is
    // missing is printed with the failure.
    for (const char* said :
         {"--beat QUARTERS", "--tick-ms N", "VelocitySourceSet mode 4", "ControllerSet of kind 5",
          "PitchBendSet", "first in, first out", "note-off velocities", "polyphonic aftertouch",
          "SysEx messages", "End of Track", "a tempo event wherever", "--dynamics",
          "DynamicsSet"}) {
        EXPECT_NE(run.printed.find(said), std::string::npos) << said;
    }
}

}  // namespace
