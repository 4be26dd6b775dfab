// scorec: score files from their text form or from Standard MIDI Files, and MIDI files from
// scores. `scorec --help` tells how a MIDI file becomes a score.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "conductor/score/ConversionChoice.h"
#include "conductor/score/DynamicsChoice.h"
#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreCompiler.h"
#include "conductor/score/ScoreToMidi.h"
#include "shell/CommandLine.h"
#include "toolkit/MidiFile.h"
#include "toolkit/platform/FilePaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// It ends in a newline because parseArguments puts more text right behind it, both in the help and
// after an error.
const std::string kUsage = std::string("usage: scorec ") + ConversionChoice::kUsage +
                           " [--dynamics strike|height|dial] INPUT OUTPUT\n";
// Kept apart from kUsage so that a command line error shows the usage line without this list.
const char* const kOptions =
    "  -h, --help     this text\n"
    "  -V, --version  the name and version\n";

// A raw string, so its line breaks and indents reach the terminal as they stand here. It describes
// in detail what the converters do, so a change in their behaviour or limits has to be carried
// over by hand.
const char* const kHelp = R"(
INPUT is a score text, a score file (.p) or a Standard MIDI File (known by its MThd header,
whatever its name). A score text or a MIDI file becomes the score file OUTPUT; with an OUTPUT
named .mid or .midi, a score text or score file becomes the MIDI file of what the score plays in
no-baton mode at its written tempo (format 1, a track per score track): each beat a quarter
note as long as the beat, a tempo event wherever that length changes, so the bars are the
score's measures. Every input is read whole; OUTPUT is written whole or not at all.

A MIDI file (format 0 or 1, any division, SMPTE too) becomes a score thus:
  beats     a Beat at every beat as conductors beat the meter in force (4/4 when the file
            has none): 2/2 in halves, 3/4 in quarters, 6/8 in two dotted quarters, 9/8 in
            three, 12/8 in four (a compound meter whose dotted beat lasts over 2 s in its
            eighths: a slow 6/8 in six), 3/8 in one when its bar lasts 1 s or less, else in
            three; any other meter in its denominator's note. --beat QUARTERS names the
            beat for every meter (--beat 1.5: a dotted quarter); --beats-per-bar N, or
            METER=N,... (6/8=6,3/8=1), the beats of a bar. A time signature lasting one bar
            among others is a bar cut short, beaten in the unit around it, and bars cut short
            that together fill a bar are one. --beats FILE takes the beats from a list, one
            a line: a time in seconds in the file, optionally again, and db for a bar's first
            beat (db,3/4,-4 and other labels are read as db or as a beat).
  bars      a Measure before the first Beat of every bar, so that `m` finds bar N as the
            printed score numbers it. A first bar shorter than the bars after it, or one
            that opens with a beat or more of silence, is a pickup: bar 0, no Measure, its
            beats counted back from the bar line in the piece's unit (a pickup of part of a
            beat starts with the rest of that beat in silence; its silent beats are left out).
  ticks     a score tick lasts --tick-ms N whole milliseconds (1 to 4095); by default the
            longest whole number, up to a 48th of the first beat, that moves no event by
            more than half a millisecond (at worst 1 ms). Every time goes through the file's
            tempo map to milliseconds and then to the nearest tick, counted from the score's
            first beat, so rounding never adds up; waits beyond 255 ticks become rests.
  tempo     the score starts with a TempoSet of one tick, so the time before the first strike
            and clock mode play at the written tempo; later tempo changes become more or fewer
            ticks a beat, so a quarter keeps its length across a change of meter and a
            conducted beat keeps the written proportion until the next strike.
  tracks    MIDI channel c plays on track c+1, set to channel c (ChannelSet), its velocities
            kept as written (VelocitySourceSet mode 4, adding nothing).
  notes     SingleNoteOn and SingleNoteOff, paired first in, first out per channel and key; a
            note never ended ends with the file, a note-off with no note is dropped.
  end       the score ends where the file does, at its last End of Track, with the beats of
            any silence after the last note.
  control   program changes as ProgramSet; every control change, sustain included, as a
            ControllerSet of kind 5 on its channel; pitch bend as PitchBendSet on the track of
            the channel above, since the player bends the channel below a track's.
  hold      a marker or cue point "hold" or "fermata" as a Hold: conductor --follow waits
            at the next Beat for its strike.
  dropped   SysEx, key and channel pressure, lyrics, texts and other meta events; scorec says
            how many of each. A truncated, oversized or malformed file is refused.
scorec prints what it chose in a line, as conductor shows it when the piece starts:
  scorec: 6/8 in 2 beats of 1.5 quarters; a pickup of 1 beat; 59 bars, 119 beats; a tick
  of 1 ms, events moved by up to 0.500 ms

--dynamics strike|height|dial puts a DynamicsSet at the score's start, from a MIDI file or a
score text: conductor then scales every velocity by the strike that released the beat, by stick
2's height or by dial 1, as conductor --dynamics does (a DynamicsSet in the score wins over the
option). A MIDI OUTPUT cannot carry it.

What a score cannot carry, and so is lost on the way from a MIDI file:
  - note-off velocities: every note ends with velocity 0;
  - key pressure (polyphonic aftertouch) and channel pressure;
  - SysEx messages, and so device settings made with them;
  - texts, lyrics, markers, cue points, copyright notices, track and instrument names, key
    signatures, sequencer-specific and every other meta event;
  - the tracks: a score has a track per channel, so the file's tracks on one channel merge;
  - the notation of the meter: written back, a bar has as many quarter notes as it has beats
    (6/8 conducted in dotted quarters comes back as 2/4, at the same speed);
  - times finer than a score tick, and the order of events of one moment on other channels.
What a MIDI file cannot carry of a score: the baton's part. The file plays at the written
tempo with the batons at rest, so HeightTempoToggle, ClockToggle, velocities led by the
batons and the controller slots (ControllerSet of another kind than 5) do not sound.
)";

// Only the tail of the text is lowered, so the ending has to be passed in lower case: "SONG.MID"
// ends with ".mid", but nothing ends with ".MID".
bool endsWith(const std::string& text, const std::string& end) {
    // Without this test the subtraction below would wrap round for a text shorter than the ending,
    // and substr would throw.
    if (text.size() < end.size()) {
        return false;
    }
    std::string tail = text.substr(text.size() - end.size());
    for (char& c : tail) {
        // tolower is defined only for unsigned char values and EOF, so a byte from 0x80 up has to
        // be cast before the call.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == end;
}

// Decides by the name alone. For an OUTPUT it chooses the format to write; for an INPUT it sends
// the file to the MIDI reader even when the header does not look like one.
bool isMidiName(const std::string& name) {
    return endsWith(name, ".mid") || endsWith(name, ".midi");
}

// The bytes of the printable character at i: one for printable ASCII, two to four for a
// well-formed UTF-8 character other than a control; 0 for anything else.
std::size_t printableLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // ASCII is settled here: the control characters below 0x20 and DEL give 0, so an escape or a
    // line break never counts as printable.
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    // The lead byte tells the length. 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could
    // only start an overlong form, and from 0xF5 up the code would lie beyond 0x10FFFF, so these
    // give 0.
    const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    // Keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F, five bits, for two bytes; three
    // bytes leave four bits and four bytes three. For C3 A9 this gives 3, and the loop makes 3 <<
    // 6 | 0x29 = 0xE9.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Every byte after the lead must have the form 10xxxxxx; the six low bits are then added
        // to the code.
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length. A code below its entry was written with more bytes than it needs; the
    // entry for two bytes is 0xA0 instead of 0x80, so that the control characters 0x80 to 0x9F are
    // refused as well.
    static const std::uint32_t smallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return code >= smallest[length] && code <= 0x10FFFF && !surrogate ? length : 0;
}

// The line as a terminal shows it: a byte that is not printable text, as from a binary file
// read as a score text, stands escaped (\x1b) instead of acting on the terminal.
std::string printable(const std::string& line) {
    std::string shown;
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        // The length is 0 or the number of bytes to copy, so each turn of the loop moves on by at
        // least one byte.
        const std::size_t length = printableLength(line, i);
        if (length > 0) {
            shown.append(line, i, length);
            i += length;
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        // The two halves of the byte pick the digits: 0x1b gives 1 and b.
        shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
        // Only one byte is escaped at a time, so readable text right after a broken character is
        // still shown as text.
        ++i;
    }
    return shown;
}

// Gives back the exit status, so that a caller can report and leave in one statement. A line break
// inside the message comes out as \x0a, which keeps every error on one line.
int failure(const std::string& message) {
    std::cerr << "scorec: " << printable(message) << '\n';
    return 1;
}

// "cannot write out.p: no space left on device", and that an earlier OUTPUT stands as it was.
std::string cannotWrite(const std::string& path, const platform::FileWrite& written) {
    // Asked after the failed write: when there was no such file before, the message ends with the
    // problem.
    return "cannot write " + path + ": " + written.problem +
           (std::filesystem::exists(path) ? "; it is left as it was" : "");
}

// Goes to standard output, unlike the errors. The second line appears only when something was
// dropped, as a list of counts and kinds joined by commas.
void reportConversion(const MidiToScore& converter) {
    std::cout << "scorec: " << converter.summary() << '\n';
    std::string dropped;
    for (const auto& [kind, count] : converter.getDropped()) {
        dropped += (dropped.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    if (!dropped.empty()) {
        std::cout << "scorec: dropped " << dropped << '\n';
    }
}

// What parseArguments gathers for fromMidi and fromScore. Its callbacks fill it even when the
// command line is refused later, so it is complete only after parseArguments has returned empty.
struct Arguments {
    MidiToScore::Options options;
    // Set as soon as one of the four options for a MIDI INPUT is given, so that fromScore can
    // refuse them. --dynamics leaves it alone, since it goes with a score text too.
    bool converting = false;
    // Empty when --dynamics was not given; the score then gets no DynamicsSet from here.
    std::optional<int> dynamics;
    // INPUT, then OUTPUT: there are exactly two once parseArguments has returned empty, and the
    // code after it indexes them without a check.
    std::vector<std::string> paths;
};

// Returns the error, empty when the word is known, as the ConversionChoice setters do. It takes
// the whole Arguments because the choice is not part of the converter's options.
std::string setDynamics(const std::string& value, Arguments& arguments) {
    arguments.dynamics = DynamicsChoice::named(value);
    return arguments.dynamics ? "" : DynamicsChoice::refusal(value);
}

// Empty when the conversion goes on; otherwise the status to exit with at once.
std::optional<int> parseArguments(int argc, char** argv, Arguments& arguments) {
    std::string wrong;
    // Makes a command line callback out of a ConversionChoice setter. The setter is captured by
    // value, because the parameter is gone when the callback runs; the error and the arguments are
    // captured by reference and outlive the parse.
    const auto take = [&](std::string (*set)(const std::string&, MidiToScore::Options&)) {
        return [&wrong, &arguments, set](const std::string& value) {
            arguments.converting = true;
            const std::string error = set(value, arguments.options);
            // The first error stays; a later option is still applied, but its complaint is not
            // shown.
            wrong = wrong.empty() ? error : wrong;
            // True even after an error, which is held in wrong and printed below together with the
            // usage line.
            return true;
        };
    };
    CommandLine line("scorec", kUsage + kOptions + kHelp);
    line.value("--beat", "QUARTERS", "", take(ConversionChoice::setBeat));
    line.value("--beats-per-bar", "N|METER=N,...", "", take(ConversionChoice::setBeatsPerBar));
    line.value("--beats", "FILE", "", take(ConversionChoice::setBeatList));
    line.value("--tick-ms", "N", "", take(ConversionChoice::setTickMs));
    // Written out instead of using take, which would set converting and so make fromScore refuse
    // the option.
    line.value("--dynamics", DynamicsChoice::kWords, "",
               [&wrong, &arguments](const std::string& value) {
                   const std::string error = setDynamics(value, arguments);
                   wrong = wrong.empty() ? error : wrong;
                   return true;
               });
    // A status from the parse goes before a value refused by a setter: with both a bad --beat and
    // --help, a parse that ends in the help leaves that error unprinted.
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return status;
    }
    // The paths are counted only when no option was refused, so that the earlier error is the one
    // reported.
    if (wrong.empty() && line.operands().size() != 2) {
        wrong = "give an INPUT and an OUTPUT";
    }
    if (!wrong.empty()) {
        std::cerr << "scorec: " << wrong << '\n' << kUsage << "(scorec --help tells more)\n";
        return 1;
    }
    arguments.paths = line.operands();
    return std::nullopt;
}

// Reads, converts, adds the dynamics, writes and reports, in that order. Each step before the
// write can still fail with OUTPUT untouched.
int fromMidi(const Bytes& input, const Arguments& arguments) {
    const std::string& inputPath = arguments.paths[0];
    const std::string& outputPath = arguments.paths[1];
    MidiFile file;
    if (!file.read(input.data(), input.size())) {
        return failure(inputPath + ": " + file.getError());
    }
    // Checked after the read, so a damaged MIDI file is reported as damaged first, but before the
    // work of converting.
    if (isMidiName(outputPath)) {
        return failure(inputPath + " is a MIDI file already; name a score OUTPUT, such as song.p");
    }
    MidiToScore converter(arguments.options);
    Bytes score;
    if (!converter.convert(file, score)) {
        return failure(inputPath + ": " + converter.getError());
    }
    // The dynamics go into the finished score bytes, so this has to come after convert and before
    // the write.
    if (arguments.dynamics) {
        DynamicsChoice::startScoreWith(*arguments.dynamics, score);
    }
    // The write result counts as true on success; it is named here so that its problem can go into
    // the message.
    if (const platform::FileWrite written = platform::replaceFileContents(outputPath, score);
        !written) {
        return failure(cannotWrite(outputPath, written));
    }
    // Comes last, so that the summary is printed only for a score that has been written.
    reportConversion(converter);
    return 0;
}

// Takes the input by value because main hands it over for good; a score file's bytes can then
// become the score without a copy.
int fromScore(Bytes input, const Arguments& arguments) {
    const std::string& inputPath = arguments.paths[0];
    const std::string& outputPath = arguments.paths[1];
    // Refused rather than ignored: these options shape only the conversion from MIDI and would
    // have no effect here.
    if (arguments.converting) {
        return failure("--beat, --beats-per-bar, --beats and --tick-ms apply to a MIDI INPUT only");
    }
    Bytes score;
    // A score file is known by its name alone. Any other input is compiled as a score text, and
    // the compiler's error tells when it is not one.
    if (endsWith(inputPath, ".p")) {
        score.swap(input);
    } else {
        std::istringstream text(std::string(input.begin(), input.end()));
        ScoreCompiler compiler;
        if (!compiler.compile(text, score)) {
            return failure(inputPath + ": " + compiler.getError());
        }
    }
    // From a score file only a MIDI OUTPUT is accepted. Together with the next test this means
    // --dynamics never goes with a .p INPUT: a score OUTPUT is refused here and a MIDI one there.
    if (endsWith(inputPath, ".p") && !isMidiName(outputPath)) {
        return failure(inputPath + " is a score file already; name an OUTPUT.mid to hear it");
    }
    if (arguments.dynamics && isMidiName(outputPath)) {
        return failure("--dynamics makes a score; a MIDI OUTPUT cannot carry it");
    }
    // Only a score text with a score OUTPUT gets this far with --dynamics.
    if (arguments.dynamics) {
        DynamicsChoice::startScoreWith(*arguments.dynamics, score);
    }
    // The OUTPUT's name alone decides: a .mid or .midi name gets the music as a MIDI file, and any
    // other name the score bytes as they are.
    const Bytes output = isMidiName(outputPath) ? ScoreToMidi().write(score) : score;
    const platform::FileWrite written = platform::replaceFileContents(outputPath, output);
    return written ? 0 : failure(cannotWrite(outputPath, written));
}

}  // namespace

// Checks the command line, reads INPUT whole and hands it to one of the two directions. Every
// failure, in the arguments, the input or the write, ends with status 1 from here.
int main(int argc, char** argv) {
    Arguments arguments;
    if (const std::optional<int> status = parseArguments(argc, argv, arguments)) {
        return *status;
    }
    Bytes input;
    const std::string& inputPath = arguments.paths[0];
    // readWholeFile returns what went wrong, and an empty string means that the bytes are in
    // input.
    if (const std::string wrong = platform::readWholeFile(inputPath, input); !wrong.empty()) {
        return failure(inputPath + ": " + wrong);
    }
    // An empty file gets a message of its own, before the choice below would take it for a score
    // text or a broken MIDI file.
    if (input.empty()) {
        return failure(inputPath + " is empty; give a score text, a score file or a MIDI file");
    }
    // A file named as a MIDI file is one, or is refused as one.
    const bool midi =
        MidiFile::looksLikeMidiFile(input.data(), input.size()) || isMidiName(inputPath);
    // The input is moved because nothing reads it afterwards; fromMidi only needs to look at it.
    return midi ? fromMidi(input, arguments) : fromScore(std::move(input), arguments);
}
