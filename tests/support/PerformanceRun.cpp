/*
 * Plays recorded piano performances through the in-process player and pools how far its notes fall
 * from the pianist's timing. playPiece converts one folder's score, then for each usable
 * performance derives a map from score time to the pianist's time, the intended beats and two
 * rehearsals. Each kind of strikes gets one plan, which addTake plays in every column, adding to
 * that pair's pool. Lists with one entry per converted beat (beats, listed, intended, struck)
 * share an index and must keep equal lengths. Seed and pools carry over between calls.
 */
#include "tests/support/PerformanceRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conductor/follow/BeatPredictor.h"
#include "conductor/follow/RehearsalMemory.h"
#include "conductor/score/BeatList.h"
#include "conductor/score/MidiToScore.h"
#include "conductor/score/ScoreReader.h"
#include "tests/support/InProcessPlayer.h"
#include "tests/support/TakeFile.h"
#include "toolkit/MidiFile.h"
#include "toolkit/Recording.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Mode = InProcessPlayer::Mode;
using Strikes = PerformanceRun::Strikes;
using Column = PerformanceRun::Column;
using Pool = PerformanceRun::Pool;

constexpr double kStartMs = 1000.0;
constexpr double kJitterMs = 20.0;
constexpr double kMissedShare = 1.0 / 20;
constexpr double kRehearsalSpread = 0.05;
constexpr double kRehearsalTempo = 0.05;
// A beat more than this far from the pianist's counts as early or late; exactly 60 ms off is
// neither.
constexpr double kFarMs = 60.0;
const char* const kScoreName = "score0.p";

fs::path defaultFolder() {
    if (const char* given = std::getenv("KOVEX_PERFORMANCES")) {
        return given;
    }
    return fs::path(KOVEX_SOURCE_DIR) / ".." / "shared" / "data" / "performances";
}

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first column of a beats file, in milliseconds.
std::vector<double> beatTimes(const fs::path& path) {
    std::ifstream in(path);
    std::vector<double> times;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double seconds = 0;
        // A line that does not begin with a number is passed over, and a file that cannot be
        // opened gives an empty list.
        if (fields >> seconds) {
            times.push_back(seconds * 1000.0);
        }
    }
    return times;
}

// Linear between the points given, and beyond them at the rate of the nearest two.
class TimeMap {
  public:
    // Needs at least two points, ascending in from, and as many entries in to.
    TimeMap(std::vector<double> from, std::vector<double> to)
        : from(std::move(from)), to(std::move(to)) {}
    double at(double x) const {
        const auto upper = std::upper_bound(from.begin(), from.end(), x);
        std::size_t i = static_cast<std::size_t>(upper - from.begin());
        // Keeps a pair of points on both sides of i, which also extends the end segments. With
        // from {0, 1000} and to {0, 1200}, at(2000) has i clamped from 2 to 1, share 2 and result
        // 2400; at(-500) gives -600.
        i = std::clamp<std::size_t>(i, 1, from.size() - 1);
        const double share = (x - from[i - 1]) / (from[i] - from[i - 1]);
        return to[i - 1] + share * (to[i] - to[i - 1]);
    }

  private:
    std::vector<double> from;
    std::vector<double> to;
};

struct ScoreNote {
    double ms;
    bool onBeat;
    int channel;
    int key;
};

// beats and listed run in parallel, one entry per converted beat, while listedBeats is the list as
// read and may differ in length.
struct Piece {
    std::string name;
    Bytes score;
    // The converted score's beats and notes, in score milliseconds.
    std::vector<double> beats;
    std::vector<ScoreNote> notes;
    std::vector<double> listedBeats;
    // Whether each converted beat is one of the list's, a beat the pianist played.
    std::vector<bool> listed;
    int beatsListed = 0;
    std::vector<fs::path> performances;
};

// The score converted with the beats of its list, as conductor --beats converts it.
bool convertPiece(const MidiFile& file, const fs::path& beatList, Piece& piece) {
    BeatList list;
    if (!list.readFile(beatList.string())) {
        return false;
    }
    MidiToScore::Options options;
    options.beatList = list.getBeats();
    MidiToScore converter(options);
    if (!converter.convert(file, piece.score)) {
        return false;
    }
    ScoreReader reader;
    reader.openBytes(piece.score);
    ScoreEvent event;
    std::vector<long long> beatPositions;
    // Positions stay whole numbers until everything is read, so that whether a note is on a beat
    // is decided exactly, even if its Beat event comes after it.
    std::vector<std::pair<long long, ScoreNote>> notes;
    while (reader.readEvent(event)) {
        const long long position = reader.getScorePosition();
        if (event.type == Beat) {
            beatPositions.push_back(position);
        } else if (event.type == SingleNoteOn) {
            // The channel is lowered by one here, and addTake matches it as it stands against the
            // channel of the player's onsets.
            notes.push_back({position, {0, false, event.d(0) - 1, event.d(1)}});
        }
    }
    // Score positions count from the first beat, at startMs in the file.
    const double tickMs = converter.getTickMs();
    const double startMs = converter.getStartMs();
    for (const long long position : beatPositions) {
        piece.beats.push_back(startMs + static_cast<double>(position) * tickMs);
    }
    for (auto& [position, note] : notes) {
        note.ms = startMs + static_cast<double>(position) * tickMs;
        // The binary search relies on the beats having been read in ascending position.
        note.onBeat = std::binary_search(beatPositions.begin(), beatPositions.end(), position);
        piece.notes.push_back(note);
    }
    for (const double beat : piece.beats) {
        // A listed beat matches within half a tick plus 1 ms either way, as conversion puts beats
        // on whole ticks. With 10 ms ticks, a beat at 1000 accepts 994 to 1006: lower_bound finds
        // the first entry from 994 on, and the next line checks it is not past 1006.
        const auto near = std::lower_bound(piece.listedBeats.begin(), piece.listedBeats.end(),
                                           beat - tickMs / 2 - 1);
        piece.listed.push_back(near != piece.listedBeats.end() && *near <= beat + tickMs / 2 + 1);
        piece.beatsListed += piece.listed.back();
    }
    return !piece.beats.empty();
}

bool readPiece(const fs::path& folder, Piece& piece) {
    const Bytes midi = fileBytes(folder / "score.mid");
    MidiFile file;
    if (!file.read(midi.data(), midi.size())) {
        return false;
    }
    piece.name = folder.filename().string();
    // Must be filled before convertPiece, which marks the converted beats against it.
    piece.listedBeats = beatTimes(folder / "score-beats.txt");
    if (!convertPiece(file, folder / "score-beats.txt", piece)) {
        return false;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // The suffix is 10 characters long, so a name needs something in front of it; the score's
        // own list has the same ending and is excluded.
        if (file.size() > 10 && file.compare(file.size() - 10, 10, "-beats.txt") == 0 &&
            file != "score-beats.txt") {
            piece.performances.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting fixes which seeds a performance gets and which one
    // serves as its other pianist.
    std::sort(piece.performances.begin(), piece.performances.end());
    return piece.listedBeats.size() >= 2 && !piece.beats.empty();
}

// Where the pianist put each converted beat, shifted so that the first falls at kStartMs.
std::vector<double> intendedBeats(const Piece& piece, const TimeMap& pianist) {
    std::vector<double> times;
    // If the pianist's first beat maps to 2300 ms, the offset is -1300 and every beat moves with
    // it, so the lengths between beats are unchanged.
    const double offset = kStartMs - pianist.at(piece.beats.front());
    for (const double beat : piece.beats) {
        times.push_back(pianist.at(beat) + offset);
    }
    return times;
}

// struck has one entry per beat, times only one per strike made, so the two cannot share an index
// once a beat is missed.
struct StrikePlan {
    std::vector<double> times;
    std::vector<bool> struck;
};

StrikePlan planStrikes(const std::vector<double>& intended, Strikes kind, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, kJitterMs);
    std::bernoulli_distribution miss(kMissedShare);
    StrikePlan plan;
    for (std::size_t i = 0; i < intended.size(); ++i) {
        const double time = intended[i] + (kind == Strikes::Exact ? 0.0 : jitter(random));
        // The first three beats and the last are always struck, and two beats in a row are never
        // missed. The random draw comes last, so it is made only for beats that may be missed,
        // while jitter is drawn for missed beats too.
        const bool missed = kind == Strikes::Missed && i >= 3 && i + 1 < intended.size() &&
                            plan.struck.back() && miss(random);
        plan.struck.push_back(!missed);
        if (!missed) {
            plan.times.push_back(time);
        }
    }
    return plan;
}

// The take and learn() are given the same score name, which is also the file name of the player's
// score.
RehearsalMemory rehearsalOf(const std::vector<double>& beats) {
    Recording take;
    take.read(testsupport::takeFile(kScoreName, beats));
    RehearsalMemory memory;
    memory.learn(take, "rehearsal", {kScoreName});
    return memory;
}

// The same pianist on another day: each beat's length scaled by a random factor of 5 % SD, and
// the whole 5 % faster or slower.
std::vector<double> anotherDay(const std::vector<double>& intended, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> waver(1.0, kRehearsalSpread);
    const double whole =
        std::bernoulli_distribution(0.5)(random) ? 1 + kRehearsalTempo : 1 - kRehearsalTempo;
    std::vector<double> beats{intended.front()};
    for (std::size_t i = 1; i < intended.size(); ++i) {
        // Lengths are scaled and summed, so deviations add up along the piece. A 500 ms beat with
        // whole 1.05 and waver 0.98 becomes 514.5 ms.
        beats.push_back(beats.back() + (intended[i] - intended[i - 1]) * whole * waver(random));
    }
    return beats;
}

// The predictor struck at the pianist's beats, each beat's score milliseconds as its ticks.
void addLengthRatios(const Piece& piece, const std::vector<double>& intended, Samples& ratios) {
    BeatPredictor predictor;
    predictor.start(intended.front(), 1.0);
    for (std::size_t i = 1; i < intended.size(); ++i) {
        const double ticks = piece.beats[i] - piece.beats[i - 1];
        if (i >= 2 && piece.listed[i] && piece.listed[i - 1]) {
            // Taken before the strike below, so the predictor has not yet seen the beat it is
            // judged on. For 500 ticks at 1.2 ms a tick, a beat played in 660 ms gives 660 / 600 =
            // 1.1. The first length is left out, as only the starting tempo is known then.
            ratios.add((intended[i] - intended[i - 1]) / (ticks * predictor.msPerTick()));
        }
        predictor.strike(intended[i], ticks);
    }
}

// Holds references only, so what it is made from must outlive it.
struct Run {
    const Piece& piece;
    const TimeMap& pianist;
    const std::vector<double>& intended;
    const StrikePlan& plan;
};

void addTake(const Run& run, Column column, const std::vector<double>& rehearsal, Pool& pool) {
    const Piece& piece = run.piece;
    // The Default column runs on exact timing, not in whole milliseconds, so its onsets compare
    // with follow mode's at the same resolution.
    const Mode mode = column == Column::Default ? Mode::Exact : Mode::Follow;
    InProcessPlayer player(piece.score, mode,
                           rehearsal.empty() ? RehearsalMemory() : rehearsalOf(rehearsal));
    const std::vector<double>& intended = run.intended;
    player.play(run.plan.times, intended.back() + 4000.0);

    // The k-th onset of each channel and key is the k-th note of the score on them.
    std::map<std::pair<int, int>, std::vector<double>> sounded;
    for (const InProcessPlayer::Onset& onset : player.onsets()) {
        sounded[{onset.channel, onset.key}].push_back(onset.time);
    }
    std::map<std::pair<int, int>, std::size_t> used;
    // The same shift as in intendedBeats, which puts notes between beats on the same time base as
    // the beats.
    const double offset = kStartMs - run.pianist.at(piece.beats.front());
    const double first = piece.listedBeats.front();
    const double last = piece.listedBeats.back();
    // The huge value marks a beat on which no note sounded, and the last loop leaves such beats
    // out.
    std::vector<double> beatNotes(piece.beats.size(), 1e300);
    std::vector<double> strikeOf(piece.beats.size(), -1.0);
    // s advances only on struck beats: with struck {1, 1, 0, 1}, beat 3 takes times[2] and beat 2
    // keeps -1, the mark of a missed beat.
    for (std::size_t i = 0, s = 0; i < piece.beats.size(); ++i) {
        if (run.plan.struck[i]) {
            strikeOf[i] = run.plan.times[s++];
        }
    }
    for (const ScoreNote& note : piece.notes) {
        const std::vector<double>& times = sounded[{note.channel, note.key}];
        // Counted for skipped notes too, so that used ends up holding the number of notes written
        // for each channel and key.
        const std::size_t index = used[{note.channel, note.key}]++;
        ++pool.notes;
        if (index >= times.size()) {
            ++pool.skipped;
            continue;
        }
        const double time = times[index];
        // The last beat at or before the note. Only on-beat notes may use it: they equal a beat
        // exactly, being computed by the same formula, while a note before the first beat would
        // wrap around.
        const auto beat = static_cast<std::size_t>(
            std::upper_bound(piece.beats.begin(), piece.beats.end(), note.ms) -
            piece.beats.begin() - 1);
        if (note.onBeat) {
            // The earliest note of a chord stands for its beat.
            beatNotes[beat] = std::min(beatNotes[beat], time);
        } else if (note.ms >= first && note.ms <= last) {
            pool.others.add(std::fabs(time - (run.pianist.at(note.ms) + offset)));
        }
        // Compared as equal doubles: only a note stamped with a strike's very time counts.
        if (!note.onBeat &&
            std::find(run.plan.times.begin(), run.plan.times.end(), time) != run.plan.times.end()) {
            ++pool.soundedAtStrike;
        }
    }
    for (const auto& [key, times] : sounded) {
        const std::size_t written = used[key];
        // Five onsets for four written notes count as one. A key the score never has gets 0 from
        // used, so all its onsets count.
        pool.doubled += times.size() > written ? static_cast<int>(times.size() - written) : 0;
    }
    for (std::size_t i = 0; i < piece.beats.size(); ++i) {
        if (beatNotes[i] > 1e299 || !piece.listed[i]) {
            continue;
        }
        const double error = beatNotes[i] - intended[i];
        pool.beats.add(std::fabs(error));
        pool.early += error < -kFarMs;
        pool.late += error > kFarMs;
        if (strikeOf[i] < 0) {
            const double length = i + 1 < intended.size() ? intended[i + 1] - intended[i]
                                                          : intended[i] - intended[i - 1];
            // Measured in beats: 30 ms off in a 600 ms beat is 0.05.
            pool.missedBeats.add(std::fabs(error) / length);
            continue;
        }
        pool.struckBeats.add(std::fabs(error));
        // The note did not wait for its strike. Such beats are only counted, so strikeToNote holds
        // no negative delays.
        if (beatNotes[i] < strikeOf[i]) {
            ++pool.strikesAfterTheirBeat;
        } else {
            pool.strikeToNote.add(beatNotes[i] - strikeOf[i]);
        }
    }
}

}  // namespace

// The labels spell out the jitter and the missed share, so they have to change along with
// kJitterMs and kMissedShare.
const char* nameOf(PerformanceRun::Strikes strikes) {
    switch (strikes) {
        case Strikes::Exact:
            return "exact";
        case Strikes::Jitter:
            return "20 ms jitter";
        case Strikes::Missed:
            return "20 ms jitter, 1 in 20 missed";
    }
    return "";
}

const char* nameOf(PerformanceRun::Column column) {
    switch (column) {
        case Column::Default:
            return "default (--exact)";
        case Column::Follow:
            return "follow";
        case Column::SameRehearsal:
            return "follow + rehearsal, same pianist";
        case Column::OtherRehearsal:
            return "follow + rehearsal, another pianist";
    }
    return "";
}

fs::path PerformanceRun::folder() {
    return defaultFolder();
}

bool PerformanceRun::playPiece(const fs::path& pieceFolder) {
    Piece piece;
    if (!readPiece(pieceFolder, piece)) {
        return false;
    }
    // Added once per piece, whether or not a performance of it can be used.
    beatCount += static_cast<int>(piece.beats.size());
    listedCount += piece.beatsListed;
    for (std::size_t p = 0; p < piece.performances.size(); ++p) {
        const std::vector<double> played = beatTimes(piece.performances[p]);
        // The next performance in sorted order, the last wrapping to the first. A lone performance
        // is paired with itself and skipped below, as is one whose beat count differs from the
        // list's.
        const fs::path& otherPath = piece.performances[(p + 1) % piece.performances.size()];
        if (played.size() != piece.listedBeats.size() || otherPath == piece.performances[p]) {
            continue;
        }
        ++performanceCount;
        const TimeMap pianist(piece.listedBeats, played);
        const TimeMap other(piece.listedBeats, beatTimes(otherPath));
        const std::vector<double> intended = intendedBeats(piece, pianist);
        // Each performance used takes four seeds, one here and one per kind of strikes, so the
        // order in which pieces are played affects the figures.
        const std::vector<double> sameDay = anotherDay(intended, ++seed);
        const std::vector<double> otherPianist = intendedBeats(piece, other);
        addLengthRatios(piece, intended, lengthRatios);
        for (const Strikes kind : kStrikes) {
            // Made outside the column loop, so that all columns are played with identical strikes.
            const StrikePlan plan = planStrikes(intended, kind, ++seed);
            const Run run{piece, pianist, intended, plan};
            for (const Column column : kColumns) {
                const std::vector<double> none;
                const std::vector<double>& rehearsal = column == Column::SameRehearsal ? sameDay
                                                       : column == Column::OtherRehearsal
                                                           ? otherPianist
                                                           : none;
                addTake(run, column, rehearsal, pools[{kind, column}]);
            }
        }
    }
    return true;
}

}  // namespace testsupport
