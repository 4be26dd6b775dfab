#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Finished {
    int status;
    std::string printed;  // standard output and error
};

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

std::string replaced(std::string text, const std::string& word, const std::string& by) {
    for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += by.size()) {
        text.replace(at, word.size(), by);
    }
    return text;
}

const Bytes kGoodFile = testsupport::midiFileBytes(
    0, 96,
    {{0x00, 0xF0, 0x01, 0xF7, 0x00, 0x90, 60, 100, 0x32, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});

struct Refusal {
    const char* name;
    Bytes input;
    const char* arguments;  // IN and OUT stand for the paths
    const char* printed;
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) {
    return os << c.name;
}

class ScorecRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused conversion says why in one line and leaves an earlier OUTPUT as it was.
TEST_P(ScorecRefusal, PrintsOneLineAndLeavesTheOutputAlone) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("in.mid"), GetParam().input);
    testsupport::writeText(dir.file("out.p"), "earlier");
    const Finished run = scorec(replaced(replaced(GetParam().arguments, "IN", dir.file("in.mid")),
                                         "OUT", dir.file("out.p")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(replaced(run.printed, dir.path() + "/", ""), GetParam().printed);
    const Bytes kept = testsupport::readFileBytes(dir.file("out.p"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ScorecRefusal,
    ::testing::Values(
        Refusal{"TruncatedFile", Bytes(kGoodFile.begin(), kGoodFile.end() - 5), "IN OUT",
                "scorec: in.mid: the file ends inside track 1 of 1; it is truncated\n"},
        Refusal{"GarbageAfterTheHeaderName",
                {'M', 'T', 'h', 'd', 0xFF, 0xFF},
                "IN OUT",
                "scorec: in.mid: the MThd header is cut short; the file is truncated\n"},
        Refusal{"BadTickLength", kGoodFile, "--tick-ms 0 IN OUT",
                "scorec: --tick-ms takes whole milliseconds from 1 to 4095, not 0\n"
                "usage: scorec [--beat QUARTERS] [--tick-ms N] INPUT OUTPUT\n"
                "(scorec --help tells more)\n"},
        Refusal{"BadBeat", kGoodFile, "--beat half IN OUT",
                "scorec: --beat takes a length in quarter notes, such as 2 or 1.5, not half\n"
                "usage: scorec [--beat QUARTERS] [--tick-ms N] INPUT OUTPUT\n"
                "(scorec --help tells more)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scorec, ConvertsAMidiFileAndSaysWhatMovedAndWhatItDropped) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("song"), kGoodFile);
    const Finished run = scorec(dir.file("song") + " " + dir.file("song.p"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.printed,
              "scorec: 10 ms a score tick; events moved onto it by up to 0.417 ms\n"
              "scorec: dropped 1 SysEx messages\n");
    EXPECT_FALSE(testsupport::readFileBytes(dir.file("song.p")).empty());
}

TEST(Scorec, HelpTellsHowAMidiFileBecomesAScore) {
    const Finished run = scorec("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* said : {"--beat QUARTERS", "--tick-ms N", "VelocitySourceSet mode 4",
                             "ControllerSet of kind 5", "PitchBendSet", "first in, first out"}) {
        EXPECT_NE(run.printed.find(said), std::string::npos) << said;
    }
}

}  // namespace
