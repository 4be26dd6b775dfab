// A file written whole, seen from outside the process that writes it: what reaches the disk
// before and after the rename (the system calls under strace), and whose file it stays when
// a user without root's rights writes it, or root writes another user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// Runs the tool on the file with the text, as the tester or, when the tester is root, as
// nobody; its exit status.
int replaceFile(const std::string& path, const std::string& text, bool asNobody = false) {
    const std::string user = asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return WEXITSTATUS(
        std::system((user + REPLACE_FILE_TOOL + " " + quoted(path) + " " + quoted(text)).c_str()));
}

std::string textOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool runAsRoot() {
    return ::geteuid() == 0;
}

// A folder of the test's that nobody may write in too, when `open` is true.
std::string folderIn(const testsupport::TempDir& dir, bool open) {
    const std::string folder = dir.file("folder");
    fs::create_directory(folder);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(folder, open ? fs::perms::all : fs::perms(0755));
    return fs::canonical(folder).string();
}

constexpr const char* kFolder = "FOLDER";

struct Durability {
    const char* name;
    bool existing;
    bool hardLinked;
    std::vector<std::string> events;  // with kFolder for the folder
};
std::ostream& operator<<(std::ostream& os, const Durability& c) {
    return os << c.name;
}

class FileDurability : public ::testing::TestWithParam<Durability> {};

// The new contents are synced before the rename makes them the file, and the folder after it,
// so that a power cut leaves the old file or the new one; written in place, the file is synced.
TEST_P(FileDurability, SyncsTheContentsBeforeTheRenameAndTheFolderAfterIt) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
    }
    testsupport::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    const std::string file = folder + "/take.mid";
    if (GetParam().existing) {
        testsupport::writeText(file, "an older and longer take");
    }
    if (GetParam().hardLinked) {
        fs::create_hard_link(file, folder + "/other.mid");
    }
    const std::string log = folder + "/strace.log";
    const std::string command = "strace -qq -y -o " + quoted(log) +
                                " -e trace=fsync,fdatasync,rename,renameat,renameat2 " +
                                REPLACE_FILE_TOOL + " " + quoted(file) + " 'new take'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(textOf(file), "new take");
    static const std::regex sync(R"re(^f(?:data)?sync\(\d+<([^>]*)>\) +=)re");
    static const std::regex rename(
        R"re(^rename(?:at2?)?\((?:[^"]*, )?"([^"]*)", (?:[^"]*, )?"([^"]*)")re");
    std::vector<std::string> events;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, sync)) {
            events.push_back("sync " + match.str(1));
        } else if (std::regex_search(line, match, rename)) {
            events.push_back("rename " + match.str(1) + " " + match.str(2));
        }
    }
    std::vector<std::string> expected;
    for (std::string event : GetParam().events) {
        for (std::size_t at = 0; (at = event.find(kFolder, at)) != std::string::npos;
             at += folder.size()) {
            event.replace(at, std::string(kFolder).size(), folder);
        }
        expected.push_back(event);
    }
    EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileDurability,
    ::testing::Values(Durability{"ANewFile",
                                 false,
                                 false,
                                 {"sync FOLDER/take.mid.new",
                                  "rename FOLDER/take.mid.new FOLDER/take.mid", "sync FOLDER"}},
                      Durability{"AReplacedFile",
                                 true,
                                 false,
                                 {"sync FOLDER/take.mid.new",
                                  "rename FOLDER/take.mid.new FOLDER/take.mid", "sync FOLDER"}},
                      Durability{"AFileWrittenInPlace", true, true, {"sync FOLDER/take.mid"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file without a write bit: refused to a user, as opening it for writing would be, and left
// as it is; root's own open would write it, and so root replaces it, its mode kept.
TEST(FileReplacement, AReadOnlyFileIsRefusedToAUserAndWrittenByRootAsAnOpenWouldBe) {
    testsupport::TempDir dir;
    const std::string folder = folderIn(dir, true);
    const std::string file = folder + "/calib.def";
    testsupport::writeText(file, "old\n");
    fs::permissions(file, fs::perms(0444));
    if (runAsRoot()) {
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNogroup), 0);
        EXPECT_EQ(replaceFile(file, "new\n", true), 1);
        EXPECT_EQ(textOf(file), "old\n");
    }
    EXPECT_EQ(replaceFile(file, "new\n"), runAsRoot() ? 0 : 1);
    EXPECT_EQ(textOf(file), runAsRoot() ? "new\n" : "old\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
    EXPECT_FALSE(fs::exists(file + ".new"));
}

struct Ownership {
    const char* name;
    uid_t owner;
    gid_t group;
    int mode;
    bool folderOpen;  // whether nobody may make files in the folder
    bool asNobody;
};
std::ostream& operator<<(std::ostream& os, const Ownership& c) {
    return os << c.name;
}

class FileOwnership : public ::testing::TestWithParam<Ownership> {};

// Replaced, a file keeps its owner, group and mode, whoever writes it.
TEST_P(FileOwnership, StaysWithItsOwnerGroupAndMode) {
    if (!runAsRoot()) {
        GTEST_SKIP() << "only root can give files to other users";
    }
    testsupport::TempDir dir;
    const std::string folder = folderIn(dir, GetParam().folderOpen);
    const std::string file = folder + "/take.mid";
    testsupport::writeText(file, "an older and longer take");
    ASSERT_EQ(::chown(file.c_str(), GetParam().owner, GetParam().group), 0);
    fs::permissions(file, fs::perms(GetParam().mode));
    ASSERT_EQ(replaceFile(file, "new take", GetParam().asNobody), 0);
    EXPECT_EQ(textOf(file), "new take");
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, GetParam().owner);
    EXPECT_EQ(status.st_gid, GetParam().group);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(GetParam().mode));
    EXPECT_FALSE(fs::exists(file + ".new"));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FileOwnership,
    ::testing::Values(
        Ownership{"RootWritingAUsersFile", kNobody, kNogroup, 0640, true, false},
        // Nobody may not give the new file to root: the file is written in place instead.
        Ownership{"AUserWritingRootsSharedFile", 0, 0, 0666, true, true},
        // Nobody cannot make the new file beside it: written in place.
        Ownership{"AUserWritingInAFolderOfAnothersFile", 0, 0, 0666, false, true},
        Ownership{"AUserWritingTheirOwnFile", kNobody, kNogroup, 0600, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a user may make no file, none is made.
TEST(FileReplacement, ANewFileInAFolderAUserMayNotWriteIsRefused) {
    if (!runAsRoot()) {
        GTEST_SKIP() << "needs root to run the writer as another user";
    }
    testsupport::TempDir dir;
    const std::string folder = folderIn(dir, false);
    EXPECT_EQ(replaceFile(folder + "/take.mid", "new take", true), 1);
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
