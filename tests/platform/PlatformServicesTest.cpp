/*
 * Checks three platform services: translating Windows-style paths to host paths, replacing a
 * file's contents, and a shared mutex whose wait has a time limit. The path tests set the data
 * folder through an environment variable, the file tests work inside a temporary folder, and the
 * mutex test makes a second thread compete with the test's own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/FilePaths.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/QueueMutex.h"

namespace {

struct PathCase {
    const char* name;
    const char* programPath;
    const char* hostPath;
};

class HostPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostPathTest, MapsTheProgramsWindowsPaths) {
    testsupport::ScopedEnv data("KOVEX_DATA_DIR", "/srv/kovex");
    EXPECT_EQ(platform::hostPath(GetParam().programPath), GetParam().hostPath);
}

// The prefix \kovex\data, with or without drive C, is replaced by the data folder. Other paths
// only have their backslashes turned, so the same folder on drive D keeps its drive and prefix.
INSTANTIATE_TEST_SUITE_P(
    Paths, HostPathTest,
    ::testing::Values(PathCase{"CurrentDirectory", ".\\calib.def", "./calib.def"},
                      PathCase{"Parent", "..\\midi.def", "../midi.def"},
                      PathCase{"DataDirectoryOnDriveC", "c:\\kovex\\data\\midi.def",
                               "/srv/kovex/midi.def"},
                      PathCase{"DataDirectoryWithoutDrive", "\\kovex\\data\\scores\\score0.p",
                               "/srv/kovex/scores/score0.p"},
                      PathCase{"BareName", "score1.p", "score1.p"},
                      PathCase{"OtherDrive", "d:\\kovex\\data\\x", "d:/kovex/data/x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataDirectoryTest, EmptyVariableMeansTheConfiguredFolder) {
    // With an empty variable the actual folder is not fixed here, so the test asks only that it is
    // not empty and that mapped paths begin with it.
    testsupport::ScopedEnv data("KOVEX_DATA_DIR", "");
    EXPECT_FALSE(platform::dataDirectory().empty());
    EXPECT_EQ(platform::hostPath("c:\\kovex\\data\\midi.def"),
              platform::dataDirectory() + "/midi.def");
}

// Turns the bytes into a string, so that a failed comparison prints readable text.
std::string textOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each link of the chain stays; the last names a file not made yet, relative to its own folder.
TEST(ReplaceFileContentsTest, FollowsAChainOfLinksToAFileNotYetMade) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    fs::create_directory(dir.file("sub"));
    fs::create_symlink("second", dir.file("first"));
    fs::create_symlink("sub/link", dir.file("second"));
    // The chain runs first, second, sub/link, target. The last step counts from the folder of
    // sub/link, so the text has to land in sub/target and not beside first.
    fs::create_symlink("target", dir.file("sub/link"));
    ASSERT_TRUE(platform::replaceFileContents(dir.file("first"), "text\n"));
    // Moving a new file onto the given path itself would turn this link into a regular file, so
    // each link is checked after the write.
    EXPECT_TRUE(fs::is_symlink(dir.file("first")));
    EXPECT_TRUE(fs::is_symlink(dir.file("second")));
    EXPECT_TRUE(fs::is_symlink(dir.file("sub/link")));
    EXPECT_EQ(textOf(dir.file("sub/target")), "text\n");
}

// A recording or a score is bytes, zeros and line ends among them.
TEST(ReplaceFileContentsTest, ReplacesAFileWithBytesAndLeavesNothingBesideIt) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    // The old content is 24 bytes and the new one 7, so a write that did not cut the file would
    // leave a tail of old text.
    ASSERT_TRUE(platform::replaceFileContents(dir.file("take.mid"), "an older and longer take"));
    const std::vector<std::uint8_t> bytes{'M', 'T', 0x00, 0x0D, 0x0A, 0xFF, 0x0A};
    ASSERT_TRUE(platform::replaceFileContents(dir.file("take.mid"), bytes));
    EXPECT_EQ(testsupport::readFileBytes(dir.file("take.mid")), bytes);
    // The folder may hold the one file only; a leftover temporary file would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFileContentsTest, FailsWhereThereIsNoFolderForTheFile) {
    testsupport::TempDir dir;
    EXPECT_FALSE(platform::replaceFileContents(dir.file("missing/calib.def"), "text\n"));
    // The missing folder must not be created on the way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(QueueMutexTest, WaitGivesUpWhileAnotherThreadHoldsTheLockAndSucceedsAfterRelease) {
    constexpr int kLimitMs = 200;
    platform::QueueMutex& mutex = platform::QueueMutex::shared();
    ASSERT_TRUE(mutex.wait(kLimitMs));
    const std::int64_t before = platform::millisecondCounter();
    // The wait runs on another thread because this one already holds the lock. get() blocks until
    // that wait has given up.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.wait(kLimitMs); }).get());
    // One millisecond of slack allows for a difference between this counter and the timing of the
    // wait.
    EXPECT_GE(platform::millisecondCounter() - before, kLimitMs - 1);
    mutex.release();
    // The second thread takes and releases the lock itself, so the shared mutex is free again for
    // whoever uses it next.
    auto other = std::async(std::launch::async, [&] {
        const bool acquired = mutex.wait(kLimitMs);
        mutex.release();
        return acquired;
    });
    EXPECT_TRUE(other.get());
}

}  // namespace
