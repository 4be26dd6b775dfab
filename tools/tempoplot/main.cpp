// tempoplot: a picture of a performance from its recording, the tempo that was led above a
// piano roll of the notes, and with --csv the numbers behind it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "conductor/score/ConversionChoice.h"
#include "conductor/score/MidiToScore.h"
#include "shell/CommandLine.h"
#include "toolkit/Recording.h"
#include "toolkit/platform/FilePaths.h"
#include "tools/tempoplot/BeatTable.h"
#include "tools/tempoplot/LedTempoMap.h"
#include "tools/tempoplot/TempoPicture.h"
#include "tools/tempoplot/WrittenTempo.h"

namespace {

// Turns one recorded MIDI performance into up to three outputs: a picture, a CSV table and a
// tempo-mapped MIDI file. The command line fills one Options object, the recording is read into
// memory once, and the beat table built from it feeds both the CSV and the picture. A score given
// with --score adds its written tempo to that table and, when it came from a MIDI file, the
// notation for the tempo map. A tempo that cannot be shown travels as a plain sentence, empty when
// all is well, which ends up in the picture, on standard error and in the exit status.
const CommandLine::About kAbout{
    "[OPTION]... RECORDING",
    "Draws a recording made with conductor --record or rillando --record: the tempo led at\n"
    "every beat (beats per minute from one beat marker to the next) against time, the bar\n"
    "lines numbered, one line per score, above a piano roll of every note (pitch against time,\n"
    "a colour per channel, louder notes darker), with the beats and stick-1 strikes as thin\n"
    "lines. A recording without beat markers gets the piano roll alone.",
    {{"CSV",
      "  One line per beat after a header: score, measure, beat, time_s, interval_ms (to the\n"
      "  next beat), tempo_led_bpm, tempo_written_bpm (empty without --score), strike.\n"},
     {"Tempo map",
      "  --tempo-map writes the take for a sequencer: each beat led the note it is in the MIDI\n"
      "  piece given with --score, each bar in its time signature (without one, each beat a\n"
      "  quarter, each bar as many quarters as it had beats), the tempo between two beats the\n"
      "  time between them, every event of the take within half a millisecond of its time.\n"},
     {"Exit status",
      "  Every file is written whole or not at all. 1 when the recording cannot be read, and\n"
      "  nothing is written; 1 too when its tempo cannot be drawn (fewer than two beats, a\n"
      "  score that does not match), and the rest of the picture is drawn with a line saying\n"
      "  what is missing. 2 for a command line it cannot use.\n"}}};

// Filled by parseCommandLine. An empty score, csv or tempoMap means that option was not asked for;
// an empty picture lets main choose the name.
struct Options {
    std::string recording;
    std::string picture;
    std::string score;
    std::string csv;
    std::string tempoMap;
    // How a MIDI score becomes the score conducted, as conductor was told.
    MidiToScore::Options conversion;
    // The size TempoPicture's measures are given for, so the default picture is drawn at scale 1.
    int width = 1600;
    int height = 900;
};

// Compares without regard to case by lowering its own copy of the text, so `end` must be given in
// lower case: "TAKE.PNG" ends with ".png".
bool endsWith(std::string text, const std::string& end) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The length is tested first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Splits at the first "x": "1600x900" gives 1600 and 900. On false the options keep the size they
// had.
bool parseSize(const std::string& text, Options& options) {
    const std::size_t by = text.find('x');
    const std::optional<double> width = CommandLine::number(text.substr(0, by), true);
    // Without an "x", npos + 1 wraps to 0 and the second substr would yield the whole text again,
    // so "900" would pass as 900x900; hence the test.
    const std::optional<double> height =
        by == std::string::npos ? std::nullopt : CommandLine::number(text.substr(by + 1), true);
    // The range is tested while the values are still doubles, so a huge number is refused before
    // the casts to int.
    if (!width || !height || *width < 320 || *height < 200 || *width > 20000 || *height > 20000) {
        return false;
    }
    options.width = static_cast<int>(*width);
    options.height = static_cast<int>(*height);
    return true;
}

// Empty when the program goes on, else the status it ends with.
std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
    CommandLine line("tempoplot", kAbout);
    // Makes a setter that accepts any text. It holds a reference to the field, so the Options must
    // outlive the parse.
    const auto into = [](std::string& field) {
        return [&field](const std::string& value) {
            field = value;
            return true;
        };
    };
    line.value("-o", "PICTURE",
               "the picture, PNG or SVG by its ending (default: RECORDING.png, unless --csv)",
               [&](const std::string& value) {
                   // With other endings refused here, drawPicture need only ask whether the name
                   // ends in .svg and take PNG otherwise.
                   if (!endsWith(value, ".png") && !endsWith(value, ".svg")) {
                       line.usageError("-o takes a name ending in .png or .svg, not " + value);
                       return false;
                   }
                   options.picture = value;
                   return true;
               });
    line.value("--score", "SCORE",
               "the score conducted (.p, or .mid converted as conductor did): its tempo, dashed",
               into(options.score));
    const auto converting =
        [&line, &options](std::string (*set)(const std::string&, MidiToScore::Options&)) {
            // The setter answers with a message, empty when the value was taken. All three
            // conversion options work on the same options.conversion, so they add up.
            return [&line, &options, set](const std::string& value) {
                const std::string wrong = set(value, options.conversion);
                if (!wrong.empty()) {
                    line.usageError(wrong);
                }
                return wrong.empty();
            };
        };
    line.value("--beat", "QUARTERS", "the MIDI score's beat in quarter notes, as conducted (1.5)",
               converting(ConversionChoice::setBeat));
    line.value("--beats-per-bar", "N|METER=N,...",
               "the MIDI score's beats a bar, as conducted, in every meter or those named (6/8=6)",
               converting(ConversionChoice::setBeatsPerBar));
    line.value("--beats", "FILE", "the MIDI score's beats from the list it was conducted with",
               converting(ConversionChoice::setBeatList));
    line.value("--size", "WxH", "the picture's size in pixels (default 1600x900)",
               [&](const std::string& value) {
                   if (!parseSize(value, options)) {
                       line.usageError("--size takes WIDTHxHEIGHT, from 320x200 to 20000x20000");
                       return false;
                   }
                   return true;
               });
    line.value("--csv", "FILE",
               "the numbers behind the picture, a line per beat; - for standard output",
               into(options.csv));
    line.value("--tempo-map", "FILE.mid",
               "the take on the beats led: their tempo its tempo map, its notes where they sounded",
               into(options.tempoMap));
    // The handlers registered above have to be in place before this call. A status here ends the
    // program, so the operands are looked at only without one.
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    if (line.operands().size() != 1) {
        return line.usageError("give one RECORDING");
    }
    options.recording = line.operands()[0];
    return std::nullopt;
}

// Writes the file whole or not at all; false, having said so, when it cannot.
bool writeFile(const std::string& path, const std::string& bytes) {
    const platform::FileWrite written = platform::replaceFileContents(path, bytes);
    if (!written) {
        std::cerr << "tempoplot: cannot write " << path << ": " << written.problem << std::endl;
    }
    return static_cast<bool>(written);
}

// A path of "-" means standard output; other paths are replaced as a whole file.
bool writeCsv(const std::string& path, const BeatTable& table) {
    if (path == "-") {
        // Flushed before the stream's state is tested, so that a write failing only on the flush
        // still counts as a failure.
        std::cout << table.csv() << std::flush;
        return static_cast<bool>(std::cout);
    }
    return writeFile(path, table.csv());
}

// Parses the take's bytes again, since the map is built from the MIDI file itself as well as from
// the Recording. When the build fails, the target file is not touched.
bool writeTempoMap(const std::string& path, const std::vector<std::uint8_t>& take,
                   const Recording& recording, const LedTempoMap::Notation& notation) {
    MidiFile file;
    LedTempoMap map;
    // The recording has been read already, so its bytes are a MIDI file.
    file.read(take.data(), take.size());
    if (!map.build(file, recording, notation)) {
        std::cerr << "tempoplot: cannot write " << path << ": " << map.getError() << std::endl;
        return false;
    }
    const std::vector<std::uint8_t> bytes = map.getFile().write();
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// 125300 ms gives 2 minutes and 125.3 - 120 seconds, "2 min 5.3 s"; under a minute the minutes are
// left out, as in "45.0 s".
std::string durationText(double ms) {
    const int minutes = static_cast<int>(ms / 60000);
    char text[32];
    if (minutes > 0) {
        std::snprintf(text, sizeof text, "%d min %.1f s", minutes, ms / 1000 - minutes * 60);
    } else {
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
    }
    return text;
}

std::string titleOf(const std::string& path, const Recording& recording) {
    std::string title = std::filesystem::path(path).filename().string();
    if (!recording.getDate().empty()) {
        title += " \u2014 recorded " + recording.getDate();
    }
    return title + " \u2014 " + durationText(recording.getDurationMs());
}

// What the picture cannot show of the recording's tempo, or empty.
std::string missingTempo(const Recording& recording) {
    // A recording without markers lacks nothing: it gets the piano roll alone and the program can
    // still end with 0.
    if (!recording.hasMarkers() || recording.beatCount() >= 2) {
        return "";
    }
    return recording.beatCount() == 1 ? "the recording holds one beat; a tempo needs two"
                                      : "the recording holds no beat; a tempo needs two";
}

// What the picture cannot show of the written tempo, or empty.
std::string missingWritten(const Options& options, WrittenTempo& written, BeatTable& table) {
    // The score is read first, then matched to the table; the message comes from whichever step
    // failed. Both arguments are changed, and main uses them afterwards.
    if (!written.read(options.score, options.conversion)) {
        return written.getError();
    }
    return table.addWritten(written) ? "" : table.getError();
}

// Draws the picture and writes it whole; false, having said why, when it cannot.
bool drawPicture(const Options& options, const Recording& recording, const BeatTable& table,
                 const std::string& missing) {
    // The picture keeps references to the recording and the table, so both must outlive it. An
    // empty note draws no line.
    const TempoPicture picture(recording, table, titleOf(options.recording, recording),
                               missing.empty() ? "" : "Not drawn: " + missing + ".");
    const auto format =
        endsWith(options.picture, ".svg") ? TempoPicture::Format::Svg : TempoPicture::Format::Png;
    std::string bytes;
    std::string error;
    // The whole picture is made in memory first, so a drawing error leaves an existing file as it
    // was.
    if (!picture.render(format, options.width, options.height, bytes, error)) {
        std::cerr << "tempoplot: cannot draw " << options.picture << ": " << error << std::endl;
        return false;
    }
    return writeFile(options.picture, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<int> status = parseCommandLine(argc, argv, options)) {
        return *status;
    }
    // --csv or --tempo-map alone asks for that file only.
    const bool picture =
        !options.picture.empty() || (options.csv.empty() && options.tempoMap.empty());
    // Done after `picture` is decided, which depends on whether a name was given. "takes/a.mid"
    // becomes "takes/a.png", beside the recording.
    if (options.picture.empty()) {
        options.picture = std::filesystem::path(options.recording).replace_extension(".png");
    }
    std::vector<std::uint8_t> bytes;
    const std::string unread = platform::readWholeFile(options.recording, bytes);
    Recording recording;
    // A file that could not be read is not parsed, and the message is taken from the step that
    // failed.
    if (!unread.empty() || !recording.read(bytes)) {
        std::cerr << "tempoplot: " << options.recording << ": "
                  << (unread.empty() ? recording.getError() : unread) << std::endl;
        return 1;
    }
    BeatTable table(recording);
    std::string missing = missingTempo(recording);
    WrittenTempo written;
    LedTempoMap::Notation notation{};
    // The score is read only when the recording's own tempo can be shown, so the first reason
    // found is the one reported.
    if (missing.empty() && !options.score.empty()) {
        missing = missingWritten(options, written, table);
    }
    // Only a piece that is the score conducted, converted from a MIDI file, says what note each
    // beat is.
    if (table.hasWritten() && written.getPiece().isConverted()) {
        // Holds a pointer to the piece inside `written`, which therefore has to live until the
        // tempo map is built. Otherwise the notation stays empty.
        notation = {&written.getPiece(), table.scoresNamed(written.getName())};
    }
    // The outputs are written in turn: CSV, tempo map, picture. A failed write ends the program
    // before the later ones, and those already written stay.
    if (!options.csv.empty() && !writeCsv(options.csv, table)) {
        return 1;
    }
    if (!options.tempoMap.empty() && !writeTempoMap(options.tempoMap, bytes, recording, notation)) {
        return 1;
    }
    // Counts as drawn when no picture was asked for. A missing tempo does not stop the drawing; it
    // goes into the picture as its note.
    const bool drawn = !picture || drawPicture(options, recording, table, missing);
    if (!missing.empty()) {
        std::cerr << "tempoplot: " << options.recording << ": " << missing
                  << (picture ? "; drew the rest." : ".") << std::endl;
    }
    // A missing tempo gives 1 even though the files asked for were written.
    return drawn && missing.empty() ? 0 : 1;
}
