/*
 * Takes a path to the bytes of a playable score, by one of three routes: conversion from MIDI, a
 * plain copy, or compilation as text. The route depends on the extension and, for MIDI, also on
 * the first bytes. Failures come back as text and end up in one error line that starts with the
 * path. After a MIDI conversion the finished score is read back and its Beat and Measure events
 * are matched with the file's tempo map, which gives the table that beat lookups use.
 */
#include "conductor/score/Piece.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "conductor/score/ScoreCompiler.h"
#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreReader.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"
#include "toolkit/platform/FilePaths.h"

namespace {

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// What stops the file from being read, or empty when `bytes` holds it whole.
std::string readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // With an error code passed in, a failed lookup does not throw; it shows in the status tested
    // below.
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status)) {
        return "no such file";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a file";
    }
    return platform::readWholeFile(path, bytes);
}

}  // namespace

bool Piece::read(const std::string& path, const MidiToScore::Options& conversion) {
    *this = Piece();
    // Set before anything can fail, so a piece that could not be read still has its name.
    name = std::filesystem::path(path).filename().string();
    std::vector<std::uint8_t> bytes;
    if (const std::string wrong = readBytes(path, bytes); !wrong.empty()) {
        error = path + ": " + wrong;
        return false;
    }
    const std::string extension = lowerExtension(path);
    // Tested before the other kinds, so MIDI bytes are converted even under a .p name, and a .mid
    // that does not parse reports a MIDI error instead of being compiled as text.
    if (extension == ".mid" || extension == ".midi" ||
        MidiFile::looksLikeMidiFile(bytes.data(), bytes.size())) {
        return fromMidiFile(path, bytes, conversion);
    }
    if (extension == ".p") {
        score = bytes;
        return true;
    }
    return fromScoreText(path, bytes);
}

bool Piece::fromMidiFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         const MidiToScore::Options& options) {
    MidiFile file;
    MidiToScore converter(options);
    if (!file.read(bytes.data(), bytes.size()) || !converter.convert(file, score)) {
        // The converter runs only once the file has parsed, so an empty file error means the
        // converter's message is the one to show.
        error = path + ": " + (file.getError().empty() ? converter.getError() : file.getError());
        return false;
    }
    conversion = converter.summary();
    converted = true;
    // Comes after the conversion, since it reads the finished score and needs the tick and start
    // chosen there.
    beatPlaces = beatPlacesOf(file, converter.getTickMs(), converter.getStartMs());
    return true;
}

bool Piece::fromScoreText(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    ScoreCompiler compiler;
    if (!compiler.compile(text, score)) {
        error = path + " is neither a MIDI file nor a score text: " + compiler.getError();
        return false;
    }
    return true;
}

// The file's ticks, to the fraction, at `ms` milliseconds from its start.
double Piece::tickAt(const MidiTempoMap& tempoMap, double ms) {
    double low = 0;
    double high = 1;
    // Doubles the upper bound until it reaches the time, then halves the gap: for tick 480 the
    // bound stops at 512, and 29 halvings bring the gap below 1e-6. This relies on time growing
    // with ticks.
    while (tempoMap.milliseconds(high) < ms && high < 1e12) {
        high *= 2;
    }
    // Above some 10 billion ticks neighbouring doubles lie more than 1e-6 apart, so there the
    // count ends the loop.
    for (int halving = 0; halving < 64 && high - low > 1e-6; ++halving) {
        const double middle = (low + high) / 2;
        (tempoMap.milliseconds(middle) < ms ? low : high) = middle;
    }
    return high;
}

// Each beat of the score from its Beat to the next, in the file's quarter notes (the score's
// ticks are milliseconds of the file from `startMs`, at its written tempo; the last beat is as
// long as the one before), and its place in the bar that the Measure events mark.
std::vector<Piece::BeatPlace> Piece::beatPlacesOf(const MidiFile& file, int tickMs,
                                                  double startMs) const {
    const MidiTempoMap tempoMap(file);
    ScoreReader reader;
    reader.openBytes(score);
    std::vector<BeatPlace> places;
    std::vector<double> ticks;
    std::vector<std::size_t> barStarts;
    ScoreEvent event;
    bool barLine = false;
    bool pickup = false;
    while (reader.readEvent(event)) {
        if (event.type == Measure) {
            barLine = true;
        } else if (event.type == Beat) {
            if (barLine || places.empty()) {
                // Only a first Beat with no Measure before it makes a pickup.
                pickup = pickup || (places.empty() && !barLine);
                barStarts.push_back(places.size());
            }
            barLine = false;
            ticks.push_back(tickAt(tempoMap, startMs + double(reader.getScorePosition()) * tickMs));
            places.emplace_back();
        }
    }
    for (std::size_t k = 0; k < places.size(); ++k) {
        // With 480 ticks a quarter, beats at ticks 0 and 720 give 1.5 quarters. A lone beat gets
        // 0.
        places[k].quarters = k + 1 < places.size()
                                 ? (ticks[k + 1] - ticks[k]) / tempoMap.getTicksPerQuarter()
                                 : (k > 0 ? places[k - 1].quarters : 0);
    }
    // A closing entry, so that each bar ends where the next entry starts; more than two entries
    // then mean a bar follows the pickup.
    barStarts.push_back(places.size());
    for (std::size_t bar = 0; bar + 1 < barStarts.size(); ++bar) {
        const int count = static_cast<int>(barStarts[bar + 1] - barStarts[bar]);
        // The beats before the first Measure are a pickup, the last of the bar after them.
        const bool beforeFirstBar = bar == 0 && pickup && barStarts.size() > 2;
        const int ofBar = beforeFirstBar ? static_cast<int>(barStarts[2] - barStarts[1]) : count;
        for (int i = 0; i < count; ++i) {
            BeatPlace& place = places[barStarts[bar] + static_cast<std::size_t>(i)];
            // One pickup beat before a bar of four gets 4 - 1 + 0 + 1 = 4, beat 4 of 4. A pickup
            // of three before a bar of two counts as 1 to 3 of 3; without the maximum it would
            // start at 0.
            place.ofBar = std::max(ofBar, count);
            place.inBar = place.ofBar - count + i + 1;
        }
    }
    return places;
}

// Null for every beat of a piece that was not converted, as its table stays empty. The pointer is
// good only until the next read replaces the table.
const Piece::BeatPlace* Piece::beatPlace(int beat) const {
    if (beat < 0 || static_cast<std::size_t>(beat) >= beatPlaces.size()) {
        return nullptr;
    }
    return &beatPlaces[static_cast<std::size_t>(beat)];
}
