/*
 * Translates a score text into score events, one line at a time. Each line loses its comment, is
 * split into delta, event name and data bytes, and goes to ScoreWriter once all its parts have
 * passed. The number and note helpers mark a bad word with -1; fail stores a message and gives
 * false, which travels up to compile, where the line number is put in front. The first bad line
 * ends the work, with the events of earlier lines already handed over.
 */
#include "conductor/score/ScoreCompiler.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreWriter.h"

namespace {

constexpr int kMaxByte = 255;

const std::map<std::string, int>& eventTypes() {
    static const std::map<std::string, int> types = {
        {"chord", ChordOn},
        {"beat", Beat},
        {"chordoff", ChordOff},
        {"program", ProgramSet},
        {"rest", Rest},
        {"channel", ChannelSet},
        {"tempo", TempoSet},
        {"sustainoff", SustainOff},
        {"sustainon", SustainOn},
        {"heighttempo", HeightTempoToggle},
        {"velocity", VelocitySourceSet},
        {"beatscale", BeatScale},
        {"reset", Reset},
        {"clock", ClockToggle},
        {"controller", ControllerSet},
        {"note", SingleNoteOn},
        {"noteoff", SingleNoteOff},
        {"pitchbend", PitchBendSet},
        {"measure", Measure},
        {"hold", Hold},
        {"dynamics", DynamicsSet},
    };
    return types;
}

// A whole non-negative decimal number, or -1.
int wholeNumber(const std::string& word) {
    // Nine digits at most keep the value within a 32-bit int, so atoi cannot overflow; a sign is
    // refused as a non-digit.
    if (word.empty() || word.size() > 9) {
        return -1;
    }
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
    }
    return std::atoi(word.c_str());
}

// c4 is middle C, 60; a sharp (#) or flat (b) follows the letter; octaves run from -1, and
// the name must fall on a MIDI key, 0 to 127.
int noteKey(const std::string& word) {
    static const std::string letters = "cdefgab";
    // Semitones above c, in the same order as letters, since one index serves both.
    static const int semitones[] = {0, 2, 4, 5, 7, 9, 11};
    if (word.size() < 2) {
        return -1;
    }
    std::size_t letter = letters.find(static_cast<char>(std::tolower(word[0])));
    if (letter == std::string::npos) {
        return -1;
    }
    int key = semitones[letter];
    std::size_t octaveAt = 1;
    if (word[1] == '#' || word[1] == 'b') {
        key += word[1] == '#' ? 1 : -1;
        octaveAt = 2;
    }
    std::string octave = word.substr(octaveAt);
    // The one negative octave is matched as text, because wholeNumber refuses the minus sign and
    // uses -1 for failure.
    bool below = octave == "-1";
    int number = below ? -1 : wholeNumber(octave);
    if (number < 0 && !below) {
        return -1;
    }
    // For bb2 the letter gives 11, the flat makes it 10, and 12 * 3 brings it to 46. In octave -1
    // the added part is 0, so cb-1 comes to -1 and is refused, while g9 is 7 + 120 = 127, the
    // highest key.
    key += 12 * (number + 1);
    return key >= 0 && key <= 127 ? key : -1;
}

// A comment starts with a word that begins with "#"; inside a word "#" is a sharp.
std::string withoutComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // In "f#3" the sign follows a letter and stays; in "70 # loud" it follows a space and cuts
        // the line there.
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

bool ScoreCompiler::compile(std::istream& text, std::vector<std::uint8_t>& score) {
    std::string line;
    for (int lineNumber = 1; std::getline(text, line); ++lineNumber) {
        if (!compileLine(withoutComment(line), score)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
    }
    return true;
}

bool ScoreCompiler::compileLine(const std::string& line, std::vector<std::uint8_t>& score) {
    std::istringstream words(line);
    std::string deltaWord;
    std::string name;
    // A line that is blank, or was only a comment, adds no event and is no error.
    if (!(words >> deltaWord)) {
        return true;
    }
    int delta = 0;
    if (!parseDelta(deltaWord, delta)) {
        return false;
    }
    if (!(words >> name)) {
        return fail("an event name must follow the delta");
    }
    auto type = eventTypes().find(name);
    if (type == eventTypes().end()) {
        return fail("unknown event \"" + name + "\"");
    }
    std::vector<std::uint8_t> data;
    for (std::string word; words >> word;) {
        int byte = 0;
        if (!parseByte(word, byte)) {
            return false;
        }
        data.push_back(static_cast<std::uint8_t>(byte));
    }
    // Checked before the writer is called, so a refused line adds nothing to the score.
    if (data.size() > ScoreWriter::kMaxDataBytes) {
        return fail("more than 29 data bytes");
    }
    ScoreWriter(score).add(delta, type->second, data);
    return true;
}

bool ScoreCompiler::parseDelta(const std::string& word, int& delta) {
    delta = wholeNumber(word);
    return delta >= 0 || fail("\"" + word + "\" is not a delta in ticks");
}

bool ScoreCompiler::parseByte(const std::string& word, int& byte) {
    byte = wholeNumber(word);
    // Numbers are tried first; the two forms cannot clash, since a note name starts with a letter.
    // A number such as 300 gets past this test and is refused by the range check below.
    if (byte < 0) {
        byte = noteKey(word);
    }
    if (byte < 0 || byte > kMaxByte) {
        return fail("\"" + word + "\" is neither a byte 0 to 255 nor a note name");
    }
    return true;
}

// The constant false lets a caller set the message and return failure in one expression, as
// parseDelta does after its ||.
bool ScoreCompiler::fail(const std::string& message) {
    error = message;
    return false;
}
