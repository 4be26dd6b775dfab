/*
 * Checks calibration files in both directions: text written by the test is read into a link, and a
 * link's entries are written out and compared with the expected text. Acceptance by the reader is
 * one matter and a usable table another, since an accepted file whose table is bad is neither
 * uploaded nor written back. The remaining tests run the searches from a work folder inside the
 * test's own folder, and check the line printed, the result and the bytes sent. Tests that look at
 * those bytes first call takeSent to drop earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conductor/baton/BatonLink.h"
#include "conductor/baton/CalibrationSearch.h"
#include "tests/baton/BatonTestSupport.h"

using testsupport::readFileBytes;
using testsupport::writeText;

namespace {

// Entries 0 to 9 have a key, 10 to 20 are the bare table, and 21 follows the check word zcalib.
// The spacing is exactly what the writer produces, so the same text serves as input and as
// expected output.
const char* const kGoodFile =
    "hit1      40\n"
    "set1      60\n"
    "hit2      41\n"
    "set2      61\n"
    "zero1x    64\n"
    "zero1y    65\n"
    "zero2x    66\n"
    "zero2y    67\n"
    "range     -100\n"
    "restpoint 20\n"
    "0\n12\n25\n38\n51\n64\n76\n89\n102\n115\n127\n"
    "zcalib    1\n";

// The good file with one word replaced, found by its text.
std::string goodFileWith(const std::string& word, const std::string& replacement) {
    std::string text = kGoodFile;
    // Replaces the first occurrence only. The word must be in the file: otherwise find gives npos
    // and replace throws std::out_of_range.
    return text.replace(text.find(word), word.size(), replacement);
}

class CalibrationFileTest : public ::testing::Test {
  protected:
    std::string calibPath() const { return out.file("calib.def"); }
    std::string text() const {
        const std::vector<std::uint8_t> bytes = readFileBytes(calibPath());
        return std::string(bytes.begin(), bytes.end());
    }

    batontest::LinkWithOutput out;
    BatonLink& link = out.link;
};

TEST_F(CalibrationFileTest, WrittenFileHasTheFormatAndReadsBack) {
    writeText(calibPath(), kGoodFile);
    ASSERT_EQ(link.readCalibrationFile(calibPath()), 1);
    // With the original gone, the text compared below can only come from the writer.
    std::filesystem::remove(calibPath());
    link.startCalibrationWrite(calibPath());
    ::testing::internal::CaptureStdout();
    link.writeCalibrationFile();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Wrote calibration data file: " + calibPath() + "\n");
    EXPECT_EQ(text(), kGoodFile);

    // A second link, with its own folder and fresh entries, shows that the written file alone
    // carries the whole calibration.
    batontest::LinkWithOutput other;
    ASSERT_EQ(other.link.readCalibrationFile(calibPath()), 1);
    for (int i = 0; i < BatonCalibration::kEntries; ++i) {
        EXPECT_EQ(other.link.calibration.entries[i], link.calibration.entries[i]) << "entry " << i;
    }
}

TEST_F(CalibrationFileTest, AcceptedFilePublishesLevelsAndUploads) {
    writeText(calibPath(), kGoodFile);
    out.takeSent();
    ASSERT_EQ(link.readCalibrationFile(calibPath()), 1);
    EXPECT_EQ(link.readings.hit1, 40);
    EXPECT_EQ(link.readings.set1, 60);
    EXPECT_EQ(link.readings.hit2, 41);
    EXPECT_EQ(link.readings.set2, 61);
    const std::vector<std::uint8_t> sent = out.takeSent();
    // 22 entries of four messages of three bytes each: 22 * 4 * 3 = 264.
    ASSERT_EQ(sent.size(), 88u * 3);
    // The first entry, hit1, is 40 or 0x0028, sent in groups of four bits from the highest: 0, 0,
    // 2, 8.
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 12),
              batontest::bytesOf({{161, 0, 0}, {162, 0, 0}, {163, 0, 2}, {164, 0, 8}}));
}

// A file's text, whether it is accepted, and one entry whose value shows how far the reading got.
struct ReadCase {
    const char* name;
    std::string text;
    int accepted;
    int entry;  // an entry to check afterwards
    int value;
};

class CalibrationReadTest : public CalibrationFileTest,
                            public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CalibrationReadTest, AcceptsOrRejectsKeepingWhatWasRead) {
    writeText(calibPath(), GetParam().text);
    // A mark in the last table entry: if 999 is still there afterwards, the reader stopped before
    // reaching it.
    link.calibration.entries[20] = 999;
    EXPECT_EQ(link.readCalibrationFile(calibPath()), GetParam().accepted);
    EXPECT_EQ(link.calibration.entries[GetParam().entry], GetParam().value);
    // The levels are published on acceptance alone. A rejected file may have changed the entries
    // already, but hit1 in the readings stays 0.
    EXPECT_EQ(link.readings.hit1, GetParam().accepted == 1 ? link.calibration.entries[0] : 0);
}

// Longer than the 255 characters that the last case below shows to be still accepted for a key.
const std::string kLongWord(300, 'k');

// Keys are not compared, only the check word is, in capitals or small letters. Numbers follow the
// C prefixes: 010 is 8 and -0X1f is -31. One outside 16 bits is clamped, so 40000 is stored as
// 32767, and the file is rejected. Where reading breaks off, the entries before that point keep
// what was read: "sixty" stands at entry 6, and entry 5 holds its 65.
INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationReadTest,
    ::testing::Values(
        ReadCase{"Good", kGoodFile, 1, 21, 1},
        ReadCase{"CheckWordInCapitals", goodFileWith("zcalib", "ZCALIB"), 1, 21, 1},
        ReadCase{"CheckWordCapitalised", goodFileWith("zcalib", "Zcalib"), 1, 8, -100},
        ReadCase{"CheckWordTooLong", goodFileWith("zcalib", "zcalibx"), 0, 21, 1},
        ReadCase{"CheckWordTooShort", goodFileWith("zcalib", "zcal"), 0, 20, 127},
        ReadCase{"AnyFirstKey", goodFileWith("hit1", "whatever"), 1, 0, 40},
        ReadCase{"Octal", goodFileWith("zero1x    64", "zero1x    010"), 1, 4, 8},
        ReadCase{"Hexadecimal", goodFileWith("zero1x    64", "zero1x    0x10"), 1, 4, 16},
        ReadCase{"HexadecimalCapitalX", goodFileWith("zero1x    64", "zero1x    -0X1f"), 1, 4, -31},
        ReadCase{"PlusSign", goodFileWith("zero1x    64", "zero1x    +7"), 1, 4, 7},
        ReadCase{"TooLargeClampsAndRejects", goodFileWith("zero1y    65", "zero1y    40000"), 0, 5,
                 32767},
        ReadCase{"TooSmallClampsAndRejects", goodFileWith("127", "-40000"), 0, 20, -32768},
        ReadCase{"WordForANumber", goodFileWith("zero2x    66", "zero2x    sixty"), 0, 5, 65},
        ReadCase{"StopsAfterTwentyOneValues",
                 std::string(kGoodFile).substr(0, std::string(kGoodFile).find("zcalib")), 0, 20,
                 127},
        ReadCase{"EmptyFile", "", 0, 20, 999},
        ReadCase{"OneLine",
                 "a 1 b 2 c 3 d 4 e 5 f 6 g 7 h 8 i 9 j 10 1 2 3 4 5 6 7 8 9 10 11 zcalib 12", 1,
                 21, 12},
        // Nothing after the check word is read before the file is judged.
        ReadCase{"MissingLastValue",
                 "a 1 b 2 c 3 d 4 e 5 f 6 g 7 h 8 i 9 j 10 1 2 3 4 5 6 7 8 9 10 11 zcalib", 1, 20,
                 11},
        ReadCase{"LongKey", goodFileWith("restpoint", kLongWord), 0, 8, -100},
        ReadCase{"LongCheckWord", goodFileWith("zcalib", kLongWord), 0, 20, 127},
        ReadCase{"KeyOfMaximumLength", goodFileWith("restpoint", std::string(255, 'k')), 1, 9, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationFileTest, MissingFileIsNotAcceptedNorCreated) {
    EXPECT_EQ(link.readCalibrationFile(calibPath()), 0);
    EXPECT_FALSE(std::filesystem::exists(calibPath()));
}

TEST_F(CalibrationFileTest, BadTableIsReadButNeitherUploadedNorWritten) {
    // The table then reads 38, 38 where it should rise from 38 to 51. The newlines in the searched
    // word make it match that whole line and not digits within another.
    writeText(calibPath(), goodFileWith("\n51\n", "\n38\n"));
    out.takeSent();
    ::testing::internal::CaptureStdout();
    // The answer is still 1, because the layout of the file is right; the fault in the table only
    // stops the upload.
    EXPECT_EQ(link.readCalibrationFile(calibPath()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "bad calib file--cannot send to baton\n");
    EXPECT_TRUE(out.takeSent().empty());

    const std::string target = out.file("kept.def");
    // The target already has content, so the test can tell a refused write from one that empties
    // the file first.
    writeText(target, "the good file\n");
    link.startCalibrationWrite(target);
    ::testing::internal::CaptureStderr();
    link.writeCalibrationFile();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot write calib file--bad file\n");
    EXPECT_EQ(readFileBytes(target),
              std::vector<std::uint8_t>(
                  {'t', 'h', 'e', ' ', 'g', 'o', 'o', 'd', ' ', 'f', 'i', 'l', 'e', '\n'}));
}

TEST_F(CalibrationFileTest, WriteWithoutANameSaysSo) {
    ::testing::internal::CaptureStderr();
    link.writeCalibrationFile();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot write calib file--no file pointer\n");
}

TEST_F(CalibrationFileTest, WriteThatCannotCreateTheFileSaysSoAndLeavesNothing) {
    writeText(calibPath(), kGoodFile);
    link.readCalibrationFile(calibPath());
    // The folder in this path does not exist, so no file can be created there. The writer must
    // report the path and must not make the folder itself.
    link.startCalibrationWrite(out.file("missing-folder/calib.def"));
    ::testing::internal::CaptureStderr();
    link.writeCalibrationFile();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot write calib file--no file pointer\n" + out.file("missing-folder/calib.def") +
                  ": no such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(out.file("missing-folder")));
}

TEST_F(CalibrationFileTest, WriteReplacesAnExistingFileWhole) {
    writeText(calibPath(), kGoodFile);
    link.readCalibrationFile(calibPath());
    // 7 is one character shorter than 40, so writing over the old file without cutting it would
    // leave a stray byte at the end.
    link.calibration.entries[0] = 7;
    link.startCalibrationWrite(calibPath());
    ::testing::internal::CaptureStdout();
    link.writeCalibrationFile();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text(), goodFileWith("hit1      40", "hit1      7"));
    // Counts the entries left in the folder, which would include a temporary file that the writer
    // forgot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.folder.path()),
                            std::filesystem::directory_iterator()),
              2);  // calib.def and the link's output device: no temporary left behind
}

// The searches look in the current directory, its parent and the data directory.
class CalibrationSearchTest : public CalibrationFileTest {
  protected:
    CalibrationSearchTest() {
        std::filesystem::create_directories(out.file("data"));
        std::filesystem::create_directories(out.file("work"));
        // Working from a subfolder makes the test's own folder the parent, so all three places
        // searched lie inside it.
        std::filesystem::current_path(out.file("work"));
        out.takeSent();
    }
    // Goes back before the base class removes the folder, so the process is not left standing in a
    // deleted directory and later tests start where this one did.
    ~CalibrationSearchTest() override { std::filesystem::current_path(previous); }

    template <typename Search>
    std::string search(Search run) {
        ::testing::internal::CaptureStdout();
        // A template, so that it takes the plain search functions as well as lambdas that keep the
        // result; what the search printed is returned.
        run(link);
        return ::testing::internal::GetCapturedStdout();
    }

    // Member initialisers run before the constructor's body, so this holds the directory from
    // before the change.
    const std::filesystem::path previous = std::filesystem::current_path();
    testsupport::ScopedEnv data{"KOVEX_DATA_DIR", out.file("data")};
};

struct SearchCase {
    const char* name;
    const char* place;  // relative to the test folder; nullptr: no file anywhere
    const char* startupLine;
    const char* commandLine;
};

// The line as this system names its files: "{data}" stands for the data directory, and on
// Windows the separator is a backslash.
std::string onThisSystem(std::string line, const std::string& data) {
#ifdef _WIN32
    // Done before the data directory is put in, so that path goes into the line just as it was
    // given.
    std::replace(line.begin(), line.end(), '/', '\\');
#endif
    const std::size_t at = line.find("{data}");
    // Lines without the mark pass through unchanged; 6 is the length of "{data}".
    if (at != std::string::npos) {
        line.replace(at, 6, data);
    }
    return line;
}

class CalibrationPlaceTest : public CalibrationSearchTest,
                             public ::testing::WithParamInterface<SearchCase> {};

TEST_P(CalibrationPlaceTest, NamesTheFileFoundAsThisSystemNamesIt) {
    // At most one file exists in each case, so the path printed shows which place was searched
    // with success.
    if (GetParam().place != nullptr) {
        writeText(out.file(GetParam().place), kGoodFile);
    }
    const std::string data = out.file("data");
    EXPECT_EQ(search(searchCalibrationAtStartup), onThisSystem(GetParam().startupLine, data));
    EXPECT_EQ(search(searchCalibrationOnCommand), onThisSystem(GetParam().commandLine, data));
}

INSTANTIATE_TEST_SUITE_P(
    Places, CalibrationPlaceTest,
    ::testing::Values(
        SearchCase{"CurrentDirectory", "work/calib.def",
                   "Reading calibration from \"./calib.def\".\n",
                   "Read calibration from file \"./calib.def\".\n"},
        SearchCase{"Parent", "calib.def", "Reading calibration from \"../calib.def\".\n",
                   "Read calibration from file \"../calib.def\".\n"},
        SearchCase{"DataDirectory", "data/calib.def",
                   "Reading calibration from \"{data}/calib.def\".\n",
                   "Read calibration from file \"{data}/calib.def\".\n"},
        SearchCase{"Nowhere", nullptr,
                   "Could not find calibration file.  Radio Drum using default EPROM calibration\n",
                   "Could not find calibration file for Radio Drum.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a file neither search sends anything: asking the baton for its own calibration is
// left to the start-up, once the baton's input has started.
TEST_F(CalibrationSearchTest, WithoutAFileSearchesSendNothing) {
    // Starts as the opposite of what is expected, so the check fails if the search never assigns
    // it.
    bool found = true;
    search([&](BatonLink& baton) { found = searchCalibrationAtStartup(baton); });
    EXPECT_FALSE(found);
    search(searchCalibrationOnCommand);
    EXPECT_TRUE(out.takeSent().empty());
    // The same search must succeed once a file lies in the parent directory, which shows that the
    // false above came from the missing file.
    writeText(out.file("calib.def"), kGoodFile);
    search([&](BatonLink& baton) { found = searchCalibrationAtStartup(baton); });
    EXPECT_TRUE(found);
}

TEST_F(CalibrationSearchTest, RejectedFileLetsTheSearchGoOn) {
    // A wrong check word makes the reader reject the file in the current directory, the place that
    // would otherwise be named.
    writeText(out.file("work/calib.def"), goodFileWith("zcalib", "nocalib"));
    writeText(out.file("calib.def"), kGoodFile);
    // The output must name the parent's file alone, without a line for the rejected one. The
    // expected line has no data mark, so an empty directory will do.
    EXPECT_EQ(search(searchCalibrationOnCommand),
              onThisSystem("Read calibration from file \"../calib.def\".\n", ""));
}

}  // namespace
