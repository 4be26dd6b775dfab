/*
 * Runs the command-line programs as child processes and checks what they print, how they exit and
 * that they leave no output behind. cases() builds a table in which each row holds a program, its
 * arguments, the exit status and the expected text. The fixture lays out a fresh folder for each
 * row, and run() puts that folder's path into the arguments and starts the program. A single test
 * body judges every row, so a new case needs only a new row in cases(). The rows are built before
 * any folder exists, which is why paths in them are written with a marker and filled in later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Where an argument of a case holds "{dir}", the case's own folder stands.
std::string inFolder(std::string argument, const std::string& folder) {
    // Replaces every occurrence, since the device list in an expected error names the folder
    // twice. With the folder "/tmp/a", "{dir}/keys" becomes "/tmp/a/keys". Text without the marker
    // comes back unchanged.
    const std::string marker = "{dir}";
    // The search resumes behind the inserted path, not at its start, so a folder whose own name
    // held the marker could not make the loop run forever.
    for (std::size_t at = argument.find(marker); at != std::string::npos;
         at = argument.find(marker, at + folder.size())) {
        argument.replace(at, marker.size(), folder);
    }
    return argument;
}

// One row of the table. The arguments and the error may hold the folder marker; the printed texts
// are compared as they stand, so a marker there would never match.
struct OptionCase {
    std::string name;
    const char* binary;
    std::vector<std::string> arguments;
    // Exit status the program must end with: in these rows 0 for success, 1 for a piece that
    // cannot be read and 2 for a command line that is refused.
    int status;
    std::vector<std::string> printed;  // each is on standard output
    std::string error;                 // the whole error stream
};

// GoogleTest prints a parameter through this operator when it lists or fails a case; the name
// alone keeps such output short.
std::ostream& operator<<(std::ostream& os, const OptionCase& c) {
    return os << c.name;
}

// Every program runs among stream devices and a midi.def that it would open at once if it
// started: the synthesizer output is created by the first open, so its absence shows that no
// device was opened.
class ProgramOption : public ::testing::TestWithParam<OptionCase> {
  protected:
    // The contents are chosen for the cases that read them: song.mid lacks the MThd a MIDI file
    // starts with, and the second line of words.txt holds an event the score reader does not know.
    // The synth file is deliberately not made here, because the test takes its presence as proof
    // that a device was opened.
    ProgramOption() {
        testsupport::makeFifo(dir.file("keys"));
        testsupport::writeText(dir.file("midi.def"), "0 0 0 0 0\n");
        testsupport::writeText(dir.file("score.txt"), "0 measure\n");
        testsupport::writeText(dir.file("song.mid"), "RIFF");
        testsupport::writeText(dir.file("words.txt"), "0 measure\n24 bear\n");
    }

    // Fills in the folder and starts the program with one input stream, Keys, and one output
    // stream, Synth. The device names and numbers in the expected errors depend on exactly these
    // two, so another stream here would change the expected lists.
    testsupport::ProgramRun run() const {
        std::vector<std::string> arguments;
        for (const std::string& argument : GetParam().arguments) {
            arguments.push_back(inFolder(argument, dir.path()));
        }
        return testsupport::runProgram(GetParam().binary, arguments,
                                       {{"KOVEX_MIDI_API", "none"},
                                        {"KOVEX_MIDI_IN", "Keys=" + dir.file("keys")},
                                        {"KOVEX_MIDI_OUT", "Synth=" + dir.file("synth")},
                                        {"KOVEX_DATA_DIR", dir.file("data")}},
                                       dir.path());
    }

    // GoogleTest makes a new fixture object for each case, so each has a folder of its own and no
    // file from one run can satisfy or spoil another.
    testsupport::TempDir dir;
};

// Standard output is searched for each text, while the error stream must match as a whole: an
// extra warning fails a case, and an empty expected error demands silence.
TEST_P(ProgramOption, PrintsItsTextEndsWithItsStatusAndOpensNoDevice) {
    const testsupport::ProgramRun result = run();
    EXPECT_EQ(result.status, GetParam().status) << result.out << result.err;
    for (const std::string& text : GetParam().printed) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << " in:\n" << result.out;
    }
    EXPECT_EQ(result.err, inFolder(GetParam().error, dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("synth")));
    // The rows that name a file to write, as an operand or with --record, call it out, so its
    // absence shows that the program stopped before writing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

const std::string kVersion = KOVEX_VERSION;

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits or
// underscores; GoogleTest rejects the suite otherwise.
std::vector<OptionCase> cases() {
    std::vector<OptionCase> all;
    struct Program {
        const char* title;
        const char* name;
        const char* binary;
        std::vector<std::string> operands;  // what the program would need to run
        std::vector<std::string> helpTexts;
    };
    // Help texts shared by the two programs that take the device options; each gets its own copy
    // below with its usage line added.
    const std::vector<std::string> deviceHelp = {
        "[OPTION]...",    "--list-devices", "Environment:",        "KOVEX_MIDI_IN",
        "KOVEX_MIDI_OUT", "KOVEX_MIDI_API", "JACK_DEFAULT_SERVER", "Files:"};
    std::vector<std::string> rillandoHelp = deviceHelp;
    rillandoHelp.push_back("Usage: rillando [OPTION]...");
    std::vector<std::string> conductorHelp = deviceHelp;
    conductorHelp.insert(conductorHelp.end(),
                         {"Usage: conductor [OPTION]... [PIECE]...", "midi.def", "calib.def",
                          "score0.p", "KOVEX_DATA_DIR", "The data directory is "});
    const Program programs[] = {
        {"Conductor", "conductor", CONDUCTOR_BINARY, {}, conductorHelp},
        {"Rillando", "rillando", RILLANDO_BINARY, {}, rillandoHelp},
        {"Batonsim",
         "batonsim",
         BATONSIM_BINARY,
         {"{dir}/keys", "{dir}/out"},
         {"Usage: batonsim [options] INPUT OUTPUT", "--beat-ms N", "--from DEVICE", "--keys",
          "Commands on standard input", "strike STICK"}},
        {"Scorec",
         "scorec",
         SCOREC_BINARY,
         {"{dir}/score.txt", "{dir}/out"},
         {"usage: scorec [--beat QUARTERS] [--beats-per-bar N|METER=N,...] [--beats FILE] "
          "[--tick-ms N] [--dynamics strike|height|dial] INPUT OUTPUT",
          "Standard MIDI File"}},
        {"Midiview",
         "midiview",
         MIDIVIEW_BINARY,
         {"{dir}/keys"},
         {"Usage: midiview [OPTION]... PATH", "Files:"}},
        {"Tempoplot",
         "tempoplot",
         TEMPOPLOT_BINARY,
         {"{dir}/take.mid"},
         {"Usage: tempoplot [OPTION]... RECORDING", "-o PICTURE", "--score SCORE", "--size WxH",
          "--csv FILE", "Exit status:"}},
    };
    // Each program yields six rows: help, version and an unknown option, each in a long and a
    // short form.
    for (const Program& p : programs) {
        const std::string name = p.name;
        // Puts the operands behind the option, so batonsim gets "--help {dir}/keys {dir}/out".
        // With a complete command line, a program that overlooked the option would go on to run
        // and be caught, instead of failing for want of operands.
        const auto with = [&](std::vector<std::string> options) {
            options.insert(options.end(), p.operands.begin(), p.operands.end());
            return options;
        };
        std::vector<std::string> help = {"-h, --help", "-V, --version"};
        help.insert(help.end(), p.helpTexts.begin(), p.helpTexts.end());
        // The whole error line, for scorec "scorec: unknown option --frobnicate; try 'scorec
        // --help'".
        const std::string unknown =
            name + ": unknown option --frobnicate; try '" + name + " --help'\n";
        const std::string unknownShort = name + ": unknown option -x; try '" + name + " --help'\n";
        const std::vector<std::string> version = {name + " (Kovex) " + kVersion + "\n"};
        const std::string title = p.title;
        all.push_back({title + "Help", p.binary, with({"--help"}), 0, help, ""});
        all.push_back({title + "ShortHelp", p.binary, with({"-h"}), 0, help, ""});
        all.push_back({title + "Version", p.binary, with({"--version"}), 0, version, ""});
        all.push_back({title + "ShortVersion", p.binary, with({"-V"}), 0, version, ""});
        all.push_back({title + "UnknownOption", p.binary, with({"--frobnicate"}), 2, {}, unknown});
        all.push_back({title + "UnknownShortOption", p.binary, with({"-x"}), 2, {}, unknownShort});
    }
    // Every piece is read before a device opens; the first that cannot be is named.
    const struct {
        const char* name;
        // Two of these rows put the readable score.txt first, so the error must name the second
        // piece and the good one before it must not have started anything.
        std::vector<std::string> pieces;
        const char* error;
    } unreadable[] = {
        {"ConductorPieceNotThere",
         {"{dir}/score.txt", "{dir}/none.p"},
         "conductor: {dir}/none.p: no such file\n"},
        {"ConductorPieceThatIsAFolder", {"{dir}"}, "conductor: {dir}: not a file\n"},
        {"ConductorMidiFileThatIsNone",
         {"{dir}/score.txt", "{dir}/song.mid"},
         "conductor: {dir}/song.mid: not a Standard MIDI File: it does not start with MThd\n"},
        {"ConductorScoreTextWithAFault",
         {"{dir}/words.txt"},
         "conductor: {dir}/words.txt is neither a MIDI file nor a score text: line 2: unknown "
         "event \"bear\"\n"},
    };
    for (const auto& c : unreadable) {
        all.push_back({c.name, CONDUCTOR_BINARY, c.pieces, 1, {}, c.error});
    }
    // Both numbers are well formed and only their order is wrong, so this is refused as a usage
    // error with status 2, not as an unreadable piece with status 1.
    all.push_back({"ConductorBarsBackwards",
                   CONDUCTOR_BINARY,
                   {"--bars", "32-17"},
                   2,
                   {},
                   "conductor: --bars takes bar numbers FIRST-LAST, FIRST- or one bar (17-32), the "
                   "last not before the first, not 32-17\n"});
    // --check reads the options, the devices they name and the pieces as a start would, and
    // ends there: no device opened, no take recorded.
    all.push_back({"ConductorCheck",
                   CONDUCTOR_BINARY,
                   {"--check", "--baton", "none", "--synth", "Synth", "--record", "{dir}/out",
                    "{dir}/score.txt"},
                   0,
                   {},
                   ""});
    all.push_back({"RillandoCheck",
                   RILLANDO_BINARY,
                   {"--check", "--synth", "Synth", "--input", "Keys", "--record", "{dir}/out"},
                   0,
                   {},
                   ""});
    all.push_back({"BatonsimCheck",
                   BATONSIM_BINARY,
                   {"--check", "--from", "{dir}/keys", "{dir}/keys", "{dir}/out"},
                   0,
                   {},
                   ""});
    all.push_back({"RillandoUnexpectedArgument",
                   RILLANDO_BINARY,
                   {"score1"},
                   2,
                   {},
                   "rillando: unexpected argument score1; try 'rillando --help'\n"});
    // Every option's value is read by one rule: a number is plain decimal digits, a value is
    // never empty, an option that needs another is refused alone, and a device is found as the
    // port options find theirs; each refusal is one line and status 2.
    const std::string devices =
        "; the devices are:\nMIDI input devices:\n  0 = Keys (stream "
        "{dir}/keys)\nMIDI output devices:\n  0 = Synth (stream "
        "{dir}/synth)\n  -1 = the default output, device 0\n";
    const std::string tryHelp = "; try 'conductor --help'\n";
    // Some values would pass a lenient reader: C's strtod skips the blank in " 0.25" and reads
    // 0x0.4 as 4/16 = 0.25, both within 0 to 0.5. They are refused for their form, not their size.
    // In the last row, -1 is the default output, device 0, which is Synth, so the clock meets the
    // synthesizer under another name.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    } refused[] = {
        {"FollowWaitEmpty",
         {"--follow", "--follow-wait", ""},
         "conductor: --follow-wait needs FRACTION, not an empty word" + tryHelp},
        {"FollowWaitWithABlank",
         {"--follow", "--follow-wait", " 0.25"},
         "conductor: --follow-wait takes a fraction of a beat from 0 to 0.5, not \" 0.25\"" +
             tryHelp},
        {"FollowWaitInHexadecimal",
         {"--follow", "--follow-wait=0x0.4"},
         "conductor: --follow-wait takes a fraction of a beat from 0 to 0.5, not \"0x0.4\"" +
             tryHelp},
        {"FollowWaitWithoutFollow",
         {"--follow-wait", "0.3"},
         "conductor: --follow-wait works only with --follow; give both" + tryHelp},
        {"ClockEmpty",
         {"--clock", ""},
         "conductor: --clock needs DEVICE, not an empty word" + tryHelp},
        {"ClockThatFitsNoDevice",
         {"--clock", "Drums"},
         "conductor: --clock \"Drums\" fits no MIDI output device" + devices},
        {"ClockOfNoNumber",
         {"--clock", "4"},
         "conductor: --clock \"4\" is the number of no MIDI output device" + devices},
        {"OscMapWithoutListening",
         {"--osc-map", "phone.map"},
         "conductor: --osc-map works only with --osc-listen; give both" + tryHelp},
        {"OscSendWithoutAPort",
         {"--osc-send", "localhost"},
         "conductor: --osc-send: \"localhost\" is not [HOST:]PORT with a PORT from 1 to 65535" +
             tryHelp},
        {"OscListenOnPortZero",
         {"--osc-listen", "127.0.0.1:0"},
         "conductor: --osc-listen: \"127.0.0.1:0\" is not [HOST:]PORT with a PORT from 1 to "
         "65535" +
             tryHelp},
        {"OscListenOnAPortWithABlank",
         {"--osc-listen", " 9000"},
         "conductor: --osc-listen: \" 9000\" is not [HOST:]PORT with a PORT from 1 to 65535" +
             tryHelp},
        {"ClockOnTheSynthesizersDevice",
         {"--synth", "Synth", "--clock", "-1"},
         "conductor: --clock and --synth name one device, Synth; give the clock a device of its "
         "own" +
             tryHelp},
    };
    for (const auto& c : refused) {
        all.push_back({c.name, CONDUCTOR_BINARY, c.arguments, 2, {}, c.error});
    }
    // Here the value is missing altogether because the option is the last word, which gives a
    // different message from the empty word in the rows above.
    all.push_back({"BatonsimOptionWithoutItsValue",
                   BATONSIM_BINARY,
                   {"--beat-ms"},
                   2,
                   {},
                   "batonsim: --beat-ms needs N; try 'batonsim --help'\n"});
    return all;
}

// The row's name ends the test's name, as in
// Programs/ProgramOption.PrintsItsTextEndsWithItsStatusAndOpensNoDevice/ConductorHelp, so a single
// row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramOption, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
