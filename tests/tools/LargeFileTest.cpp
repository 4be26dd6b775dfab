#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/FilePaths.h"

namespace {

struct LargeFileCase {
    const char* name;
    const char* binary;
    const char* fileName;
    std::vector<std::string> arguments;  // "{file}" stands for the large file
};

std::ostream& operator<<(std::ostream& os, const LargeFileCase& c) {
    return os << c.name;
}

class FileTooLarge : public ::testing::TestWithParam<LargeFileCase> {};

// A file a byte larger than any the programs read, made sparse so that it takes no disk: each
// program refuses it by its size, in one line, before reading it (a whole read would take more
// than 4 GB of memory; a gigabyte is a margin wide enough for any build).
TEST_P(FileTooLarge, IsRefusedByItsSizeBeforeItIsRead) {
    testsupport::TempDir dir;
    const std::string file = dir.file(GetParam().fileName);
    testsupport::writeText(file, "MThd");
    std::filesystem::resize_file(file, platform::kLargestFileRead + 1);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument == "{file}" ? file : argument);
    }
    const testsupport::ProgramRun run = testsupport::runProgram(
        GetParam().binary, arguments,
        {{"KOVEX_MIDI_API", "none"}, {"KOVEX_MIDI_IN", ""}, {"KOVEX_MIDI_OUT", ""}}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(file + ": larger than 4 GB, the most these programs read of a file\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    constexpr long kGigabyteInKilobytes = 1L << 20;
    EXPECT_LT(children.ru_maxrss, kGigabyteInKilobytes);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FileTooLarge,
    ::testing::Values(LargeFileCase{"Conductor", CONDUCTOR_BINARY, "piece.mid", {"{file}"}},
                      LargeFileCase{"Scorec", SCOREC_BINARY, "in.mid", {"{file}", "out.p"}},
                      LargeFileCase{"Tempoplot", TEMPOPLOT_BINARY, "take.mid", {"{file}"}},
                      LargeFileCase{"Midiview", MIDIVIEW_BINARY, "take.mid", {"{file}"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
