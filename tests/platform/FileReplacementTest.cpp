// A file written whole, seen from outside the process that writes it: what reaches the disk
// before and after the rename (the system calls under strace), and whose file it stays when
// a user without root's rights writes it, or root writes another user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// What the tool said when it could not write the file.
std::string said;

// Runs the tool on the file with the text, as the tester or, when the tester is root, as
// nobody; its exit status. What it printed is left in `said`.
int replaceFile(const std::string& path, const std::string& text, bool asNobody = false) {
    const std::string user = asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const testsupport::ProgramRun run = testsupport::runProgram(
        "/bin/sh", {"-c", user + REPLACE_FILE_TOOL + " " + quoted(path) + " " + quoted(text)}, {},
        ".");
    said = run.err;
    return run.status;
}

std::string textOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in the folder, in order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
    // With kFolder for the folder, and WORD for the word of chance in the new file's name.
    std::vector<std::string> events;
};
std::ostream& operator<<(std::ostream& os, const Durability& c) {
    return os << c.name;
}

class FileDurability : public ::testing::TestWithParam<Durability> {};

// The new contents are synced before the rename makes them the file, and the folder after it,
// so that a power cut leaves the old file or the new one.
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
    const std::string log = folder + "/strace.log";
    // LeakSanitizer cannot run under strace's ptrace; the tool's leaks are the address build's
    // other tests' to find.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -qq -y -o " + quoted(log) +
        " -e trace=fsync,fdatasync,rename,renameat,renameat2 " + REPLACE_FILE_TOOL + " " +
        quoted(file) + " 'new take'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(textOf(file), "new take");
    static const std::regex sync(R"re(^f(?:data)?sync\(\d+<([^>]*)>\) +=)re");
    static const std::regex rename(
        R"re(^rename(?:at2?)?\((?:[^"]*, )?"([^"]*)", (?:[^"]*, )?"([^"]*)")re");
    static const std::regex beside(R"re(take\.mid\.[A-Za-z0-9]{6}\.tmp)re");
    std::vector<std::string> events;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, beside, "take.mid.WORD.tmp");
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
    ::testing::Values(
        Durability{"ANewFile",
                   false,
                   {"sync FOLDER/take.mid.WORD.tmp",
                    "rename FOLDER/take.mid.WORD.tmp FOLDER/take.mid", "sync FOLDER"}},
        Durability{"AReplacedFile",
                   true,
                   {"sync FOLDER/take.mid.WORD.tmp",
                    "rename FOLDER/take.mid.WORD.tmp FOLDER/take.mid", "sync FOLDER"}}),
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
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"calib.def"});
}

struct Ownership {
    const char* name;
    uid_t owner;
    gid_t group;
    int mode;
    bool folderOpen;  // whether nobody may make files in the folder
    bool asNobody;
    // Why the file is left as it was, when it cannot be replaced so that it stays its owner's.
    const char* refusal = nullptr;
};
std::ostream& operator<<(std::ostream& os, const Ownership& c) {
    return os << c.name;
}

class FileOwnership : public ::testing::TestWithParam<Ownership> {};

// Replaced, a file keeps its owner, group and mode, whoever writes it; where a new file could
// not keep them, or none can be made beside it, the file is left whole as it was, never
// written in place.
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
    const char* refusal = GetParam().refusal;
    ASSERT_EQ(replaceFile(file, "new take", GetParam().asNobody), refusal ? 1 : 0) << said;
    EXPECT_EQ(said, refusal ? std::string(refusal) + "\n" : "");
    EXPECT_EQ(textOf(file), refusal ? "an older and longer take" : "new take");
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, GetParam().owner);
    EXPECT_EQ(status.st_gid, GetParam().group);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(GetParam().mode));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"take.mid"});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FileOwnership,
    ::testing::Values(Ownership{"RootWritingAUsersFile", kNobody, kNogroup, 0640, true, false},
                      // Nobody may not give the new file to root.
                      Ownership{"AUserWritingRootsSharedFile", 0, 0, 0666, true, true,
                                "a new file in its place could not keep its owner and group"},
                      // Nobody cannot make the new file beside it.
                      Ownership{"AUserWritingInAFolderOfAnothersFile", 0, 0, 0666, false, true,
                                "permission denied"},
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

// The files a replacement must leave as they are, with why it says it did.
struct Refusal {
    const char* name;
    std::function<void(const std::string& file)> make;
    const char* problem;
};
std::ostream& operator<<(std::ostream& os, const Refusal& c) {
    return os << c.name;
}

class FileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(FileRefusal, LeavesTheFileAsItIsAndSaysWhy) {
    testsupport::TempDir dir;
    const std::string file = dir.file("take.mid");
    GetParam().make(file);
    const std::vector<std::string> before = namesIn(dir.path());
    // A FIFO is not read: that would wait for a writer.
    const fs::file_type type = fs::status(file).type();
    const bool plain = type == fs::file_type::regular;
    const std::string text = plain ? textOf(file) : "";
    EXPECT_EQ(replaceFile(file, "new take"), 1);
    EXPECT_EQ(said, std::string(GetParam().problem) + "\n");
    EXPECT_EQ(plain ? textOf(file) : "", text);
    EXPECT_EQ(fs::status(file).type(), type);
    EXPECT_EQ(namesIn(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileRefusal,
    ::testing::Values(
        // A rename would part it from its other name, and in place it could be cut.
        Refusal{"AFileWithTwoHardLinks",
                [](const std::string& file) {
                    testsupport::writeText(file, "an older and longer take");
                    fs::create_hard_link(file, file + ".link");
                },
                "it has other hard links, which a new file in its place would part"},
        Refusal{"AFifo", [](const std::string& file) { testsupport::makeFifo(file); },
                "it is not a plain file"},
        Refusal{"AFolder", [](const std::string& file) { fs::create_directory(file); },
                "it is not a plain file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file beside the output whose name is the output's own and more is a user's, whatever its
// name: a replacement never removes or writes it, and leaves nothing of its own beside them.
TEST(FileReplacement, LeavesEveryFileBesideItAsItIs) {
    testsupport::TempDir dir;
    const std::string file = dir.file("song.p");
    testsupport::writeText(file, "old score");
    for (const char* beside : {".new", ".tmp", "~"}) {
        testsupport::writeText(file + beside, "notes");
    }
    ASSERT_EQ(replaceFile(file, "new score"), 0) << said;
    EXPECT_EQ(textOf(file), "new score");
    for (const char* beside : {".new", ".tmp", "~"}) {
        EXPECT_EQ(textOf(file + beside), "notes") << beside;
    }
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"song.p", "song.p.new", "song.p.tmp", "song.p~"}));
}

// Bytes of a take as the recorder writes it, `size` of them.
std::string takeOf(std::size_t size, char filler) {
    return "MThd" + std::string(size - 4, filler);
}

struct FullDisk {
    const char* name;
    std::size_t existing;  // the size of the file there before, 0 for none
    std::size_t replacement;
    std::size_t freeBytes;
};
std::ostream& operator<<(std::ostream& os, const FullDisk& c) {
    return os << c.name;
}

class FileOnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

// The last complete file is never touched by a write that a full disk stops: it stays whole,
// nothing is left beside it, and the writer says the disk is full.
TEST_P(FileOnAFullDisk, StaysWholeAsItWasAndTheWriterSaysTheDiskIsFull) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("disk");
    fs::create_directory(folder);
    testsupport::SmallDisk disk(folder, 64);
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    const std::string file = folder + "/take.mid";
    const std::string old = GetParam().existing > 0 ? takeOf(GetParam().existing, 'o') : "";
    if (!old.empty()) {
        testsupport::writeText(file, old);
    }
    disk.fill(GetParam().freeBytes);
    ASSERT_TRUE(disk.problem().empty()) << disk.problem();
    const std::vector<std::string> before = namesIn(folder);
    EXPECT_EQ(replaceFile(file, takeOf(GetParam().replacement, 'n')), 1);
    EXPECT_EQ(said, "no space left on device\n");
    EXPECT_EQ(textOf(file), old);
    EXPECT_EQ(namesIn(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Takes, FileOnAFullDisk,
                         ::testing::Values(
                             // Emptied and written in place, the old take would fit in the room it
                             // frees; the new one does not.
                             FullDisk{"ALongerTakeOverTheLastComplete", 8171, 8192 + 1024, 0},
                             FullDisk{"ATakeOfTheSameLength", 8171, 8171, 0},
                             FullDisk{"ANewFileWithSomeRoomLeft", 0, 9000, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
