/*
 * Turns a text list of beat times into milliseconds with bar marks. readFile opens the file and
 * hands the stream to read, which passes each line to readLine; that appends a beat or leaves a
 * bare reason in error, and read then puts the name and line number in front of it. After a false
 * return the list may still hold the beats before the bad line, so use it only after true.
 */
#include "conductor/score/BeatList.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A finite number written whole in the word, or NaN.
double number(const std::string& word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0' && std::isfinite(value) ? value : NAN;
}

}  // namespace

bool BeatList::readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open it for reading";
        return false;
    }
    return read(in, path);
}

bool BeatList::read(std::istream& in, const std::string& name) {
    beats.clear();
    error.clear();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!readLine(line)) {
            error = name + ": line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    if (beats.empty()) {
        error = name + ": no beat in it; give a time in seconds a line, and db for a bar's first";
        return false;
    }
    return true;
}

bool BeatList::readLine(const std::string& line) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') {
        return true;
    }
    const double seconds = number(first);
    if (std::isnan(seconds) || seconds < 0) {
        error = "\"" + first + "\" is not a time in seconds";
        return false;
    }
    std::string label;
    // A second word that is a number is the repeated time and is dropped; otherwise it is already
    // the label, so "1.5 1.5 db" and "1.5 db" give the same beat.
    if (words >> label && !std::isnan(number(label))) {
        label.clear();
        words >> label;
    }
    const double ms = seconds * 1000;
    if (!beats.empty() && ms <= beats.back().ms) {
        error = "a beat at " + first + " s does not come after the one before it";
        return false;
    }
    beats.push_back({ms, label.compare(0, 2, "db") == 0});
    return true;
}
