/*
 * Turns recorded takes into one typical length in milliseconds per beat of each piece, which
 * BeatFollower reads as the piece's shape. A take's bytes are parsed into scores, the score with
 * the longest run of beat lengths is picked, and its lengths are scaled to the tempo already
 * learnt and averaged in. A length of 0 marks a beat that no take has measured. Both ways of
 * learning leave their outcome in `message`, whether they succeed or fail.
 */
#include "conductor/follow/RehearsalMemory.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "toolkit/Recording.h"

namespace {

// The beats' lengths by number: from each beat to the next of the same score.
std::vector<double> beatLengths(const Recording::Score& score) {
    std::vector<double> lengths;
    for (std::size_t i = 0; i + 1 < score.beats.size(); ++i) {
        const Recording::Beat& beat = score.beats[i];
        const Recording::Beat& next = score.beats[i + 1];
        // A gap in the numbers or a time that does not advance leaves 0: beats 1, 2, 4, 5 fill
        // indexes 0 and 3 only. The last beat has no next one, so no length.
        if (beat.number >= 1 && next.number == beat.number + 1 && next.ms > beat.ms) {
            const auto index = static_cast<std::size_t>(beat.number - 1);
            lengths.resize(std::max(lengths.size(), index + 1), 0.0);
            lengths[index] = next.ms - beat.ms;
        }
    }
    return lengths;
}

// Needs at least one value; of an even count it takes the upper middle, the third smallest of
// four.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

bool RehearsalMemory::learn(const std::string& path, const std::vector<std::string>& names) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Recording take;
    // An empty file that opened leaves the stream good, so it goes on to the parser and gets its
    // error instead.
    if (!in.good() && bytes.empty()) {
        message = path + " cannot be read: give a take that --record made";
        return false;
    }
    if (!take.read(bytes)) {
        message = path + " is not a take: " + take.getError();
        return false;
    }
    return learn(take, path, names);
}

bool RehearsalMemory::learn(const Recording& take, const std::string& name,
                            const std::vector<std::string>& names) {
    std::vector<double> longest;
    std::string piece;
    std::string other;
    for (const Recording::Score& score : take.getScores()) {
        if (std::find(names.begin(), names.end(), score.name) == names.end()) {
            other = score.name;
            continue;
        }
        std::vector<double> lengths = beatLengths(score);
        // Strictly longer, so the first of equals stays, and a score without a single length is
        // never picked.
        if (lengths.size() > longest.size()) {
            longest = std::move(lengths);
            piece = score.name;
        }
    }
    if (piece.empty()) {
        message = other.empty() ? name + " has no beats of a piece: give a take that --record made"
                                : name + " is a take of " + other +
                                      ", not of a piece played: give takes of the same piece";
        return false;
    }
    Learnt& learnt = pieces[piece];
    const int before = learnt.beats;
    // One more beat than lengths, since n lengths lie between n + 1 beats.
    const int beats = static_cast<int>(longest.size()) + 1;
    add(learnt, std::move(longest));
    message = "rehearsal: " + name + " teaches " + std::to_string(beats) + " beats of " + piece;
    if (before != 0 && before != beats) {
        message += before > beats ? "; beats " + std::to_string(beats + 1) + " to " +
                                        std::to_string(before) + " are not in it"
                                  : "; beats " + std::to_string(before + 1) + " to " +
                                        std::to_string(beats) + " are in no take before it";
    }
    learnt.beats = std::max(before, beats);
    return true;
}

void RehearsalMemory::add(Learnt& piece, std::vector<double> lengths) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < lengths.size() && i < piece.lengths.size(); ++i) {
        if (lengths[i] > 0 && piece.lengths[i] > 0) {
            ratios.push_back(lengths[i] / piece.lengths[i]);
        }
    }
    // The first take sets the tempo. If 500 and 600 are learnt, a take of 1000, 1200, 1100 has
    // scale 2 and adds 500, 600, 550.
    const double scale = ratios.empty() ? 1.0 : median(ratios);
    const std::size_t size = std::max(lengths.size(), piece.lengths.size());
    piece.logSum.resize(size, 0.0);
    piece.takes.resize(size, 0);
    piece.lengths.resize(size, 0.0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] > 0) {
            piece.logSum[i] += std::log(lengths[i] / scale);
            ++piece.takes[i];
            // The geometric mean: 500 and 605 give 550.
            piece.lengths[i] = std::exp(piece.logSum[i] / piece.takes[i]);
        }
    }
}

// The pointer leads into `pieces`, so learning the piece again changes what its holder reads.
const std::vector<double>* RehearsalMemory::lengths(const std::string& piece) const {
    const auto found = pieces.find(piece);
    return found == pieces.end() ? nullptr : &found->second.lengths;
}
