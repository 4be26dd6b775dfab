#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kOldCalibration = "an old calibration\n";

// W with calib.def standing in work/ as each test leaves it: the calibration the baton sends
// reaches the file calib.def names.
class CalibrationWrite : public e2e::ConductorStage {
  protected:
    void writeWithW() {
        startSimulator();
        startReady();
        program->type("W");
        ASSERT_TRUE(program->waitForText("Wrote calibration data file: calib.def\n"))
            << program->screen();
    }

    static bool holdsANewCalibration(const std::string& path) {
        const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(path);
        return std::string(bytes.begin(), bytes.end()).rfind("hit1      ", 0) == 0;
    }
};

TEST_F(CalibrationWrite, ThroughASymbolicLinkWritesTheFileItNamesAndKeepsTheLink) {
    testsupport::writeText(data("baton.def"), kOldCalibration);
    fs::create_symlink("../data/baton.def", work("calib.def"));
    writeWithW();
    ASSERT_TRUE(fs::is_symlink(work("calib.def")));
    EXPECT_EQ(fs::read_symlink(work("calib.def")), "../data/baton.def");
    EXPECT_TRUE(holdsANewCalibration(data("baton.def")));
    EXPECT_FALSE(fs::exists(work("calib.def.new")));
    EXPECT_FALSE(fs::exists(data("baton.def.new")));
}

TEST_F(CalibrationWrite, KeepsThePermissionBitsOfTheFile) {
    // A file made afresh would be 0644.
    const mode_t previousUmask = ::umask(022);
    testsupport::writeText(work("calib.def"), kOldCalibration);
    fs::permissions(work("calib.def"), fs::perms::owner_read | fs::perms::owner_write);
    writeWithW();
    ::umask(previousUmask);
    EXPECT_TRUE(holdsANewCalibration(work("calib.def")));
    EXPECT_EQ(fs::status(work("calib.def")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// What stands beside calib.def under the name of an old writer's new file is another's: the
// new calibration is made under a name of its own (so the test holds for a user whom no
// permission stops, root among them).
TEST_F(CalibrationWrite, LeavesWhatStandsBesideItUnderANameOfItsOwn) {
    testsupport::writeText(work("calib.def"), kOldCalibration);
    fs::create_directory(work("calib.def.new"));
    writeWithW();
    EXPECT_TRUE(holdsANewCalibration(work("calib.def")));
    EXPECT_TRUE(fs::is_directory(work("calib.def.new")));
}

// A file with several links cannot be replaced without parting its names, nor written in
// place without the risk of a write cut short: W says so and leaves every name as it was.
TEST_F(CalibrationWrite, AFileWithSeveralHardLinksIsRefusedAndKeptForEveryName) {
    testsupport::writeText(work("calib.def"), kOldCalibration);
    fs::create_hard_link(work("calib.def"), data("baton.def"));
    startSimulator();
    startReady();
    program->type("W");
    ASSERT_TRUE(
        program->waitForText("Cannot write calib file--no file pointer\n"
                             "calib.def: it has other hard links, which a new file "
                             "in its place would part\n"))
        << program->screen();
    for (const std::string& name : {work("calib.def"), data("baton.def")}) {
        EXPECT_EQ(testsupport::readFileBytes(name),
                  std::vector<std::uint8_t>(kOldCalibration,
                                            kOldCalibration + std::string(kOldCalibration).size()));
    }
    EXPECT_EQ(fs::hard_link_count(work("calib.def")), 2u);
}

// The file the old way of writing, opening calib.def itself, could not open is refused with
// the line of a file that cannot be opened, and left as it is: a file without a write bit,
// which conductor, run as a user (as nobody, when the test runs as root), may not write.
TEST_F(CalibrationWrite, AFileTheUserMayNotWriteIsRefusedWithTheUsualLineAndKept) {
    testsupport::writeText(work("calib.def"), kOldCalibration);
    fs::permissions(work("calib.def"), fs::perms(0444));
    if (::geteuid() == 0) {
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(dir.path(), fs::perms(0755));
        fs::permissions(work(""), fs::perms::all);
        for (const auto& entry : fs::directory_iterator(work(""))) {
            if (entry.path().filename() != "calib.def") {
                fs::permissions(entry.path(), fs::perms(0666));
            }
        }
    }
    startSimulator();
    startReady();
    program->type("W");
    ASSERT_TRUE(program->waitForText("Cannot write calib file--no file pointer\n"))
        << program->screen();
    EXPECT_EQ(program->screen().find("Wrote calibration data file"), std::string::npos);
    EXPECT_EQ(testsupport::readFileBytes(work("calib.def")),
              std::vector<std::uint8_t>(kOldCalibration,
                                        kOldCalibration + std::string(kOldCalibration).size()));
    EXPECT_EQ(fs::status(work("calib.def")).permissions(), fs::perms(0444));
    EXPECT_FALSE(fs::exists(work("calib.def.new")));
}

}  // namespace
