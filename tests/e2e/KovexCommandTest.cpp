// kovex's command line, and its takes: named after the piece, and never one over another.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/KovexRig.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/support/TakeFile.h"
#include "tests/support/TestSupport.h"

namespace e2e {

namespace {

struct CommandCase : NamedCase {
    std::vector<std::string> arguments;  // "{dir}" stands for the case's folder
    bool withoutTmux;
    int status;
    std::string printed;  // on standard output, or else the one line of the error stream
};

std::string inFolder(std::string argument, const std::string& folder) {
    const std::size_t at = argument.find("{dir}");
    return at == std::string::npos ? argument : argument.replace(at, 5, folder);
}

class KovexCommand : public ::testing::TestWithParam<CommandCase> {
  protected:
    // Pieces kovex may be given: a MIDI file and a text that is none.
    KovexCommand() {
        testsupport::writeBytes(dir.file("hymn.mid"), KovexRig::hymn());
        testsupport::writeText(dir.file("notes.txt"), "not a score\n");
    }

    // A PATH that has what kovex needs before it looks for tmux, and not tmux.
    std::string pathWithoutTmux() const {
        const std::string bin = dir.file("bin");
        std::filesystem::create_directory(bin);
        for (const char* program : {"bash", "dirname", "readlink"}) {
            std::filesystem::create_symlink(std::string("/usr/bin/") + program,
                                            bin + "/" + program);
        }
        return bin;
    }

    testsupport::TempDir dir;
};

TEST_P(KovexCommand, AnswersWithItsTextAndStatusBeforeStartingAnything) {
    const CommandCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        arguments.push_back(inFolder(argument, dir.path()));
    }
    testsupport::Environment environment{{"TMPDIR", dir.path()}};
    if (c.withoutTmux) {
        environment.emplace_back("PATH", pathWithoutTmux());
    }
    const testsupport::ProgramRun run =
        testsupport::runProgram(KOVEX_BINARY, arguments, environment, dir.path());
    const std::string printed = inFolder(c.printed, dir.path());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.status == 0) {
        EXPECT_NE(run.out.find(printed), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err.rfind("kovex: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(printed), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    }
    // Nothing was made: no stage, no takes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
              c.withoutTmux ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KovexCommand,
    ::testing::Values(
        CommandCase{{"Help"}, {"--help"}, false, 0, "Usage: kovex conduct"},
        CommandCase{{"Version"}, {"--version"}, false, 0, "kovex " KOVEX_VERSION},
        CommandCase{{"Devices"}, {"devices"}, false, 0, "MIDI input devices:"},
        CommandCase{{"NoCommand"}, {}, false, 2, "give conduct, sweep or devices"},
        CommandCase{{"UnknownCommand"}, {"perform"}, false, 2, "unknown command perform"},
        CommandCase{{"UnknownOption"}, {"conduct", "--loud"}, false, 2, "unknown option --loud"},
        CommandCase{{"TwoBatons"},
                    {"conduct", "--keys", "--beat-ms", "500"},
                    false,
                    2,
                    "--keys and --beat-ms both choose the baton"},
        // Every option is checked by the program it goes to, in its words, before tmux starts.
        CommandCase{{"BeatNotANumber"},
                    {"conduct", "--beat-ms", "fast"},
                    false,
                    2,
                    "batonsim: --beat-ms takes a whole number from 1 to 60000"},
        CommandCase{{"BeatOfNoLength"},
                    {"conduct", "--beat-ms", "0"},
                    false,
                    2,
                    "batonsim: --beat-ms takes a whole number from 1 to 60000"},
        CommandCase{
            {"FollowWaitBeyondHalfABeat"},
            {"conduct", "--follow", "--follow-wait", "2"},
            false,
            2,
            "conductor: --follow-wait takes a fraction of a beat from 0 to 0.5, not \"2\" (kovex "
            "--help lists the options)"},
        CommandCase{{"DynamicsNotKnown"},
                    {"conduct", "--dynamics", "loud"},
                    false,
                    2,
                    "conductor: --dynamics takes strike, height or dial, not loud"},
        CommandCase{
            {"SynthesizerNamedNowhere"},
            {"conduct", "--synth", "No Such Synth", "{dir}/hymn.mid"},
            false,
            2,
            "conductor: --synth \"No Such Synth\" fits no MIDI output device; kovex devices "
            "lists them"},
        CommandCase{{"SweepKeyboardNamedNowhere"},
                    {"sweep", "--from", "No Such Keys"},
                    false,
                    2,
                    "rillando: --input \"No Such Keys\" fits no MIDI input device; kovex devices "
                    "lists them"},
        CommandCase{{"ControllerThatIsNotThere"},
                    {"conduct", "--from", "{dir}/pad"},
                    false,
                    1,
                    "batonsim: cannot read the controller at {dir}/pad"},
        CommandCase{
            {"OptionWithoutItsValue"}, {"conduct", "--from"}, false, 2, "--from needs a value"},
        CommandCase{{"MappingWithoutController"},
                    {"conduct", "--map", "pads.map"},
                    false,
                    2,
                    "give it with --from DEVICE"},
        CommandCase{{"UnreadablePiece"},
                    {"conduct", "{dir}/missing.mid"},
                    false,
                    1,
                    "conductor: {dir}/missing.mid: no such file"},
        CommandCase{{"PieceNeitherMidiNorScore"},
                    {"conduct", "{dir}/notes.txt"},
                    false,
                    1,
                    "conductor: {dir}/notes.txt is neither a MIDI file nor a score text"},
        CommandCase{{"SweepWithAPiece"}, {"sweep", "song.mid"}, false, 2, "sweep takes no operand"},
        CommandCase{{"NoTmux"},
                    {"conduct"},
                    true,
                    1,
                    "tmux is not installed; install it: sudo apt-get install tmux"},
        CommandCase{{"NoTerminal"}, {"conduct"}, false, 1, "start it from one"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase : NamedCase {
    std::vector<std::string> arguments;  // "{dir}" stands for the case's folder
    PtyProgram::Environment terminal;    // what differs from a terminal of 120 by 40, an xterm
    int status;
    std::string printed;
};

// What kovex refuses in a terminal, before it starts anything: a device or a folder it cannot
// use, a terminal tmux cannot draw on or one too small for the panes.
class KovexRefusal : public ::testing::TestWithParam<RefusalCase> {
  protected:
    // A synthesizer, and one whose path holds what separates the devices of a list.
    KovexRefusal() {
        testsupport::writeText(dir.file("synth"), "");
        testsupport::writeText(dir.file("synth;1"), "");
    }

    testsupport::TempDir dir;
};

TEST_P(KovexRefusal, SaysWhatToGiveInOneLineAndStartsNothing) {
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(inFolder(argument, dir.path()));
    }
    KovexRig rig(dir.path());
    rig.start(arguments, GetParam().terminal);
    EXPECT_EQ(rig.program().waitForExit(), GetParam().status) << rig.program().screen();
    EXPECT_EQ(rig.program().screen(), "kovex: " + inFolder(GetParam().printed, dir.path()) + "\n");
    EXPECT_TRUE(rig.everythingEnded()) << testing::PrintToString(rig.processes());
    EXPECT_TRUE(rig.takeFiles().empty()) << testing::PrintToString(rig.takeFiles());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KovexRefusal,
    ::testing::Values(
        RefusalCase{{"DeviceNumberNotListed"},
                    {"conduct", "--synth", "7"},
                    {},
                    2,
                    "there is no MIDI output device 7; kovex devices lists them"},
        RefusalCase{{"ControllerThatCannotBeOpened"},
                    {"conduct", "--from", "{dir}/pad"},
                    {},
                    1,
                    "batonsim: cannot read the controller at {dir}/pad"},
        RefusalCase{
            {"TakesFolderNotWritable"},
            {"conduct", "--takes", "/proc/takes"},
            {},
            1,
            "cannot write takes to /proc/takes; give a folder of your own with --takes DIR"},
        RefusalCase{{"SynthesizerPathThatADeviceListCannotCarry"},
                    {"conduct", "--beat-ms", "200", "--synth", "{dir}/synth;1"},
                    {},
                    2,
                    "{dir}/synth;1 holds a ';', which the device lists of the programs cannot "
                    "carry; give a path without one (a link to it: ln -s)"},
        RefusalCase{{"TerminalTmuxCannotDrawOn"},
                    {"conduct", "--beat-ms", "200", "--synth", "{dir}/synth"},
                    {{"TERM", "dumb"}},
                    1,
                    "this terminal (TERM=dumb) cannot draw panes; run kovex in a terminal window, "
                    "with TERM set to its type (such as xterm-256color)"},
        RefusalCase{{"TerminalTooSmallForThePanes"},
                    {"conduct", "--beat-ms", "200", "--synth", "{dir}/synth"},
                    {{"COLUMNS", "40"}, {"LINES", "12"}},
                    1,
                    "this terminal is 40x12; the rig needs 80x24 at least: enlarge the window"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two takes of one piece, the synthesizer a file, batonsim striking a steady beat.
class KovexTakes : public ::testing::Test {
  protected:
    KovexTakes() {
        testsupport::writeBytes(dir.file("hymn.mid"), KovexRig::hymn());
        testsupport::writeText(dir.file("synth"), "");
    }

    // A take of the hymn started, played until the synthesizer has sounded three of its notes
    // in this take: strikes that sounded, not only the output's opening reset.
    void startTake(KovexRig& rig) {
        const std::size_t before = notesSounded();
        rig.start({"conduct", "--beat-ms", "200", "--synth", dir.file("synth"), "--takes",
                   rig.takes(), dir.file("hymn.mid")});
        ASSERT_TRUE(testsupport::waitFor([&] { return notesSounded() >= before + 3; }))
            << rig.program().screen();
    }
    std::size_t notesSounded() const { return notesSoundedOn(dir.file("synth")); }
    static std::size_t notesSoundedOn(const std::string& synth) {
        const std::vector<MidiMessage> sent = messagesOf(testsupport::readFileBytes(synth));
        return std::count_if(sent.begin(), sent.end(),
                             [](const MidiMessage& m) { return m.isNoteOn(); });
    }
    // The take read back: the notes that sounded before its end, the strikes that released
    // them and the piece's name among its markers.
    static void expectTakeOfTheHymn(const std::string& path, std::size_t notes) {
        const auto recording = recordingOf(path);
        ASSERT_TRUE(recording.has_value()) << path << " is not a MIDI file";
        const std::vector<MidiMessage> played = messagesOf(*recording);
        EXPECT_GE(std::count_if(played.begin(), played.end(),
                                [](const MidiMessage& m) { return m.isNoteOn(); }),
                  static_cast<std::ptrdiff_t>(notes));
        EXPECT_TRUE(soundingNotes(played).empty());
        std::vector<std::string> markers;
        for (const RecordedEvent& event : *recording) {
            if (!event.marker.empty()) {
                markers.push_back(event.marker);
            }
        }
        const auto marked = [&](const std::string& text) {
            return std::any_of(markers.begin(), markers.end(), [&](const std::string& marker) {
                return marker.find(text) != std::string::npos;
            });
        };
        EXPECT_TRUE(marked("hymn.mid")) << testing::PrintToString(markers);
        EXPECT_TRUE(marked("strike 100")) << testing::PrintToString(markers);
    }
    // Such a take, then Q.
    void take() {
        KovexRig rig(dir.path());
        ASSERT_NO_FATAL_FAILURE(startTake(rig));
        EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
    }

    testsupport::TempDir dir;
};

TEST_F(KovexTakes, NamesEachTakeAfterThePieceAndLeavesTheFirstWhereItWas) {
    KovexRig rig(dir.path());
    ASSERT_NO_FATAL_FAILURE(take());
    const std::vector<std::string> first = rig.takeFiles();
    ASSERT_EQ(first.size(), 2u) << testing::PrintToString(first);
    const std::vector<std::uint8_t> firstTake =
        testsupport::readFileBytes(rig.takes() + "/" + first[0]);
    ASSERT_NO_FATAL_FAILURE(take());
    const std::vector<std::string> both = rig.takeFiles();
    ASSERT_EQ(both.size(), 4u) << testing::PrintToString(both);
    const std::regex named(R"(hymn-\d{8}-\d{6}(-\d+)?\.(mid|png))");
    for (const std::string& name : both) {
        EXPECT_TRUE(std::regex_match(name, named)) << name;
    }
    // Each take has its picture beside it.
    EXPECT_EQ(both[0].substr(0, both[0].size() - 4), both[1].substr(0, both[1].size() - 4));
    EXPECT_EQ(both[2].substr(0, both[2].size() - 4), both[3].substr(0, both[3].size() - 4));
    EXPECT_EQ(testsupport::readFileBytes(rig.takes() + "/" + first[0]), firstTake);
    // The take's score marker names the piece too.
    const std::string marker = "hymn.mid";
    EXPECT_NE(std::search(firstTake.begin(), firstTake.end(), marker.begin(), marker.end()),
              firstTake.end());
}

// A piece whose name starts as an option's does, given after "--", is played and named so.
TEST_F(KovexTakes, PlaysAPieceNamedLikeAnOption) {
    std::filesystem::copy_file(dir.file("hymn.mid"), dir.file("-hymn.mid"));
    KovexRig rig(dir.path());
    rig.start({"conduct", "--beat-ms", "200", "--synth", dir.file("synth"), "--takes", rig.takes(),
               "--", "-hymn.mid"});
    ASSERT_TRUE(testsupport::waitFor([&] { return notesSounded() > 0; })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
    const std::vector<std::string> takes = rig.takeFiles();
    ASSERT_EQ(takes.size(), 2u) << testing::PrintToString(takes);
    EXPECT_TRUE(std::regex_match(takes[0], std::regex(R"(-hymn-\d{8}-\d{6}\.mid)"))) << takes[0];
}

// The options that lead a band are passed on: MIDI clock reaches the device --clock names.
TEST_F(KovexTakes, SendsMidiClockToTheDeviceNamed) {
    testsupport::writeText(dir.file("drums"), "");
    KovexRig rig(dir.path());
    rig.start({"conduct", "--beat-ms", "200", "--synth", dir.file("synth"), "--clock",
               dir.file("drums"), "--takes", rig.takes(), dir.file("hymn.mid")});
    EXPECT_TRUE(testsupport::waitFor([&] {
        const std::vector<std::uint8_t> clock = testsupport::readFileBytes(dir.file("drums"));
        return std::count(clock.begin(), clock.end(), 0xF8) >= 24;
    })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
}

// So are the ones that say how the music follows: in follow mode the take's beat markers say
// which beats were struck.
TEST_F(KovexTakes, PassesFollowModeOnToConductor) {
    KovexRig rig(dir.path());
    rig.start({"conduct", "--beat-ms", "200", "--follow", "--follow-wait", "0.3", "--synth",
               dir.file("synth"), "--takes", rig.takes(), dir.file("hymn.mid")});
    // The recording is written as it goes.
    const std::string struck = "beat 4 struck";
    EXPECT_TRUE(testsupport::waitFor([&] {
        const std::vector<std::string> files = rig.takeFiles();
        const std::vector<std::uint8_t> take =
            files.empty() ? std::vector<std::uint8_t>()
                          : testsupport::readFileBytes(rig.takes() + "/" + files[0]);
        return std::search(take.begin(), take.end(), struck.begin(), struck.end()) != take.end();
    })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
}

struct Desktop : NamedCase {
    const char* display;
    bool opened;
};

class KovexView : public KovexTakes, public ::testing::WithParamInterface<Desktop> {};

// --view: conductor serves the page on a free port of the loopback, kovex says where, and opens
// it with xdg-open only where there is a desktop; without one the take goes on as ever.
TEST_P(KovexView, SaysWhereTheViewIsAndOpensItOnADesktop) {
    const std::string bin = dir.file("bin");
    std::filesystem::create_directory(bin);
    testsupport::writeText(bin + "/xdg-open",
                           "#!/bin/sh\necho \"$1\" > \"" + dir.file("opened") + "\"\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* const searched = std::getenv("PATH");
    const testsupport::ScopedEnv path("PATH", bin + ":" + (searched != nullptr ? searched : ""));
    const testsupport::ScopedEnv display("DISPLAY", GetParam().display);
    const testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    const auto opened = [&] {
        const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(dir.file("opened"));
        return std::string(bytes.begin(), bytes.end());
    };
    KovexRig rig(dir.path());
    rig.start({"conduct", "--view", "--beat-ms", "200", "--synth", dir.file("synth"), "--takes",
               rig.takes(), dir.file("hymn.mid")});
    EXPECT_TRUE(rig.program().waitForText("kovex: the live view is at http://127.0.0.1:"))
        << rig.program().screen();
    if (GetParam().opened) {
        EXPECT_TRUE(testsupport::waitFor([&] {
            return std::regex_match(opened(), std::regex("http://127\\.0\\.0\\.1:[0-9]+/\n"));
        })) << opened();
    }
    EXPECT_TRUE(testsupport::waitFor([&] {
        return std::filesystem::file_size(dir.file("synth")) > 100;
    })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
    EXPECT_EQ(std::filesystem::exists(dir.file("opened")), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, KovexView,
                         ::testing::Values(Desktop{{"OnADesktop"}, ":0", true},
                                           Desktop{{"WithoutADesktop"}, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// In follow mode the piece's earlier take in the takes folder is passed on as a rehearsal, said
// in one line, and conductor learns it.
TEST_F(KovexTakes, PassesThePiecesEarlierTakesOnInFollowMode) {
    KovexRig rig(dir.path());
    ::mkdir(rig.takes().c_str(), 0755);
    testsupport::writeBytes(rig.takes() + "/hymn-20260101-120000.mid",
                            testsupport::takeFile("hymn.mid", {0, 200, 400, 600, 800}));
    rig.start({"conduct", "--beat-ms", "200", "--follow", "--synth", dir.file("synth"), "--takes",
               rig.takes(), dir.file("hymn.mid")});
    EXPECT_TRUE(testsupport::waitFor([&] {
        return rig.program().screen().find("SCORE hymn.mid") != std::string::npos;
    })) << rig.program().screen();
    const std::string screen = rig.program().screen();
    EXPECT_NE(screen.find("kovex: follow mode learns hymn.mid from its 1 newest takes"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("not learnt"), std::string::npos) << screen;
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
}

// And the rehearsal's: follow mode starts with a preparatory beat, and --bars with --loop plays
// bar 1 round and round, never reaching bar 2.
TEST_F(KovexTakes, PassesTheRehearsalOnToConductor) {
    KovexRig rig(dir.path());
    rig.start({"conduct", "--beat-ms", "200", "--follow", "--bars", "1-1", "--loop", "--synth",
               dir.file("synth"), "--takes", rig.takes(), dir.file("hymn.mid")});
    const auto take = [&] {
        const std::vector<std::string> files = rig.takeFiles();
        const std::vector<std::uint8_t> bytes =
            files.empty() ? std::vector<std::uint8_t>()
                          : testsupport::readFileBytes(rig.takes() + "/" + files[0]);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return take().find("beat 12 ") != std::string::npos; }))
        << rig.program().screen();
    EXPECT_NE(take().find("upbeat"), std::string::npos);
    EXPECT_EQ(take().find("measure 2"), std::string::npos);
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
}

struct Ending : NamedCase {
    int signal;
    int status;
};

class KovexSignalled : public KovexTakes, public ::testing::WithParamInterface<Ending> {};

// A kill or a closed terminal ends the program in its own order, and the take is kept and drawn.
TEST_P(KovexSignalled, EndsEverythingAndKeepsTheTake) {
    KovexRig rig(dir.path());
    ASSERT_NO_FATAL_FAILURE(startTake(rig));
    const std::size_t sounded = notesSounded();
    rig.program().sendSignal(GetParam().signal);
    EXPECT_EQ(rig.program().waitForExit(30000), GetParam().status) << rig.program().screen();
    EXPECT_TRUE(rig.everythingEnded()) << testing::PrintToString(rig.processes());
    const std::vector<std::string> takes = rig.takeFiles();
    ASSERT_EQ(takes.size(), 2u) << testing::PrintToString(takes);
    expectTakeOfTheHymn(rig.takes() + "/" + takes[0], sounded);
}

INSTANTIATE_TEST_SUITE_P(Endings, KovexSignalled,
                         ::testing::Values(Ending{{"Terminated"}, SIGTERM, 143},
                                           Ending{{"HungUp"}, SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// kovex killed beyond its traps, and then its terminal gone: the rig still ends, take and all.
TEST_F(KovexTakes, EndsEverythingWhenKilledAndItsTerminalCloses) {
    KovexRig rig(dir.path());
    ASSERT_NO_FATAL_FAILURE(startTake(rig));
    const std::size_t sounded = notesSounded();
    rig.program().sendSignal(SIGKILL);
    EXPECT_EQ(rig.program().waitForExit(), 128 + SIGKILL);
    rig.closeTerminal();
    EXPECT_TRUE(rig.everythingEnded()) << testing::PrintToString(rig.processes());
    const std::vector<std::string> takes = rig.takeFiles();
    ASSERT_EQ(takes.size(), 1u) << testing::PrintToString(takes);
    expectTakeOfTheHymn(rig.takes() + "/" + takes[0], sounded);
}

// Two kovex runs in one folder in the same second (the clock stopped at one second for both):
// each takes a name of its own, and prints and draws its own take.
TEST_F(KovexTakes, TwoRunsInTheSameSecondKeepATakeEach) {
    const std::string bin = dir.file("bin");
    std::filesystem::create_directory(bin);
    testsupport::writeText(bin + "/date", "#!/bin/sh\necho 20270104-093000\n");
    std::filesystem::permissions(bin + "/date", std::filesystem::perms::owner_all);
    const PtyProgram::Environment stoppedClock{{"PATH", bin + ":" + std::getenv("PATH")}};
    std::vector<std::unique_ptr<KovexRig>> rigs;
    for (const char* run : {"first", "second"}) {
        std::filesystem::create_directory(dir.file(run));
        testsupport::writeText(dir.file(run) + "/synth", "");
        rigs.push_back(std::make_unique<KovexRig>(dir.file(run)));
        rigs.back()->start({"conduct", "--beat-ms", "200", "--synth", dir.file(run) + "/synth",
                            "--takes", dir.file("takes"), dir.file("hymn.mid")},
                           stoppedClock);
    }
    for (const char* run : {"first", "second"}) {
        ASSERT_TRUE(
            testsupport::waitFor([&] { return notesSoundedOn(dir.file(run) + "/synth") > 0; }));
    }
    std::vector<std::string> printed;
    for (auto& rig : rigs) {
        EXPECT_EQ(rig->quit(), 0) << rig->program().screen();
        std::smatch take;
        const std::string& screen = rig->program().screen();
        ASSERT_TRUE(std::regex_search(screen, take, std::regex("The take: +(\\S+)"))) << screen;
        printed.push_back(take[1]);
    }
    const std::string takes = dir.file("takes") + "/";
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{takes + "hymn-20270104-093000-2.mid",
                                                 takes + "hymn-20270104-093000.mid"}));
    for (const std::string& take : printed) {
        EXPECT_NO_FATAL_FAILURE(expectTakeOfTheHymn(take, 1));
        EXPECT_TRUE(std::filesystem::file_size(take.substr(0, take.size() - 4) + ".png") > 0);
    }
}

// A note-on with a velocity among the bytes of a synthesizer's stream.
bool holdsNoteOn(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at + 2 < bytes.size(); ++at) {
        if ((bytes[at] & 0xF0) == 0x90 && bytes[at + 1] < 0x80 && bytes[at + 2] > 0 &&
            bytes[at + 2] < 0x80) {
            return true;
        }
    }
    return false;
}

// kovex sweep played from rillando's pane, the synthesizer a file.
TEST(KovexSweep, PlaysFromTheComputerKeyboardAndKeepsTheTakeAndItsPicture) {
    testsupport::TempDir dir;
    testsupport::writeText(dir.file("synth"), "");
    KovexRig rig(dir.path());
    rig.start({"sweep", "--synth", dir.file("synth"), "--takes", rig.takes()});
    // Keys typed before rillando reads its terminal are lost, so z is typed until one sounds.
    EXPECT_TRUE(testsupport::waitFor([&] {
        rig.program().type("z");
        return holdsNoteOn(testsupport::readFileBytes(dir.file("synth")));
    })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
    const std::vector<std::string> takes = rig.takeFiles();
    ASSERT_EQ(takes.size(), 2u) << testing::PrintToString(takes);
    EXPECT_TRUE(std::regex_match(takes[0], std::regex(R"(sweep-\d{8}-\d{6}\.mid)"))) << takes[0];
    EXPECT_EQ(takes[1], takes[0].substr(0, takes[0].size() - 4) + ".png");
}

// The computer keyboard plays in batonsim's pane, and Q there ends everything, in a stage folder
// whose path has a blank in it.
TEST(KovexKeys, QInTheBatonsPaneEndsEverythingWhateverTheStageFolderHolds) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("a stage");
    std::filesystem::create_directory(folder);
    testsupport::writeBytes(dir.file("hymn.mid"), KovexRig::hymn());
    testsupport::writeText(dir.file("synth"), "");
    KovexRig rig(folder);
    rig.start(
        {"conduct", "--synth", dir.file("synth"), "--takes", rig.takes(), dir.file("hymn.mid")});
    EXPECT_TRUE(testsupport::waitFor([&] {
        rig.program().type(" ");
        return holdsNoteOn(testsupport::readFileBytes(dir.file("synth")));
    })) << rig.program().screen();
    EXPECT_EQ(rig.quit(), 0) << rig.program().screen();
    EXPECT_EQ(rig.takeFiles().size(), 2u) << testing::PrintToString(rig.takeFiles());
}

}  // namespace

}  // namespace e2e
