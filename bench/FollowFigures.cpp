// Follow mode beside the default baton mode: one seeded conductor's strikes, steady, ramped,
// stepped and held at a fermata, played by both on a converted MIDI file; and beside them the
// floor, a predictor told where and how the tempo changes.
//
// The player runs in this process (InProcessPlayer); the programs' own latency is measured by
// the strike figures, and here it would only add noise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "conductor/follow/BeatFollower.h"
#include "conductor/score/MidiToScore.h"
#include "tests/support/InProcessPlayer.h"
#include "toolkit/MidiFile.h"

namespace figures {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kBeatMs = 500.0;
constexpr double kJitterMs = 30.0;
// The conductors: one seed each.
constexpr unsigned kSeeds = 40;
// The sections of the tapper's performance, in beats.
constexpr int kSteadyBeats = 16;
constexpr int kRampBeats = 8;
constexpr int kPlateauBeats = 8;
constexpr int kStepBeats = 16;
constexpr int kAfterHoldBeats = 8;
constexpr double kChange = 0.10;
constexpr double kFermataMs = 2000.0;
constexpr int kStepBeat = kSteadyBeats + 2 * kRampBeats + kPlateauBeats;
constexpr int kHoldBeat = kStepBeat + kStepBeats;
constexpr int kBeats = kHoldBeat + kAfterHoldBeats;
// The first strike starts the music and the second gives the first tempo in either mode.
constexpr int kFirstMeasuredBeat = 2;
constexpr double kTempoTolerance = 0.02;
constexpr int kFirstKey = 20;
constexpr double kStartMs = 1000.0;

// The beat lengths the tapper means: steady, 10 % faster over 8 beats and back over 8, steady,
// a step to 10 % faster, and after the fermata's beat its 2 s longer.
struct Performance {
    std::vector<double> intended;
    std::vector<double> strikes;
};

double beatLengthAfter(int beat) {
    if (beat < kSteadyBeats) {
        return kBeatMs;
    }
    if (beat < kSteadyBeats + 2 * kRampBeats) {
        const int into = beat - kSteadyBeats;
        const double share = into < kRampBeats ? double(into + 1) / kRampBeats
                                               : double(2 * kRampBeats - into - 1) / kRampBeats;
        return kBeatMs / (1.0 + kChange * share);
    }
    if (beat < kStepBeat) {
        return kBeatMs;
    }
    const double stepped = kBeatMs / (1.0 + kChange);
    return beat == kHoldBeat - 1 ? stepped + kFermataMs : stepped;
}

Performance perform(double jitterMs, unsigned seed) {
    Performance performance;
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, jitterMs);
    double time = kStartMs;
    for (int beat = 0; beat < kBeats; ++beat) {
        performance.intended.push_back(time);
        performance.strikes.push_back(time + (jitterMs > 0 ? jitter(random) : 0.0));
        time += beatLengthAfter(beat);
    }
    return performance;
}

// 120 bpm in 4/4, 480 ticks a quarter: on each beat k key 20 + k on channel 1 and off the beat
// the same key on channel 2, so each note is told apart; a fermata marker on the note before
// the hold beat.
MidiFile tappedFile() {
    constexpr std::uint32_t kQuarter = 480;
    MidiFile file;
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
    file.addMeta(track, 0, MidiFile::kTimeSignature, std::string("\x04\x02\x18\x08", 4));
    for (int beat = 0; beat < kBeats; ++beat) {
        const auto on = static_cast<std::uint32_t>(beat) * kQuarter;
        if (beat == kHoldBeat - 1) {
            file.addMeta(track, on, MidiFile::kMarker, "fermata");
        }
        file.addChannelMessage(track, on, 0x90, kFirstKey + beat, 80);
        file.addChannelMessage(track, on + kQuarter / 2 - 10, 0x80, kFirstKey + beat, 0);
        file.addChannelMessage(track, on + kQuarter / 2, 0x91, kFirstKey + beat, 80);
        file.addChannelMessage(track, on + kQuarter - 10, 0x81, kFirstKey + beat, 0);
    }
    return file;
}

struct Take {
    std::vector<std::optional<double>> beatNotes;
    std::vector<double> beatTempos;
    int skipped = 0;
    int doubled = 0;
    // How much longer a half beat between two notes took than the half beat before it, the
    // largest of the take: a stop the score does not have. The fermata is the score's own.
    double longestStop = 0.0;
};

Take take(const Bytes& score, double ticksPerBeat, const Performance& performance, bool follow) {
    using Mode = testsupport::InProcessPlayer::Mode;
    testsupport::InProcessPlayer player(score, follow ? Mode::Follow : Mode::WholeMillisecond);
    player.play(performance.strikes, performance.strikes.back() + 4 * kBeatMs);
    Take result;
    result.beatNotes.resize(kBeats);
    std::vector<std::vector<int>> counts(2, std::vector<int>(kBeats, 0));
    std::vector<double> halfBeatTimes;
    for (const testsupport::InProcessPlayer::Onset& onset : player.onsets()) {
        const int beat = onset.key - kFirstKey;
        if (onset.channel > 1 || beat < 0 || beat >= kBeats) {
            continue;
        }
        if (++counts[onset.channel][beat] == 1 && onset.channel == 0) {
            result.beatNotes[beat] = onset.time;
        }
        halfBeatTimes.push_back(onset.time);
    }
    for (const auto& channel : counts) {
        for (const int count : channel) {
            result.skipped += count == 0 ? 1 : 0;
            result.doubled += std::max(0, count - 1);
        }
    }
    const std::size_t holdNote = 2 * kHoldBeat;
    for (std::size_t k = 2 * kFirstMeasuredBeat; k < halfBeatTimes.size(); ++k) {
        if (k != holdNote) {
            const double stop = (halfBeatTimes[k] - halfBeatTimes[k - 1]) -
                                (halfBeatTimes[k - 1] - halfBeatTimes[k - 2]);
            result.longestStop = std::max(result.longestStop, stop);
        }
    }
    for (const double tempo : player.channelOneTempos()) {
        result.beatTempos.push_back(tempo * ticksPerBeat);
    }
    return result;
}

// Beats after the step until the player's tempo is within 2 % of the new one and stays so up
// to the fermata; none if it never settles.
std::optional<int> beatsToSettle(const std::vector<double>& beatTempos) {
    const double target = kBeatMs / (1.0 + kChange);
    std::optional<int> settled;
    for (int beat = kStepBeat; beat < kHoldBeat && beat < int(beatTempos.size()); ++beat) {
        const bool within = std::fabs(beatTempos[beat] - target) <= kTempoTolerance * target;
        if (!within) {
            settled.reset();
        } else if (!settled) {
            settled = beat - kStepBeat;
        }
    }
    return settled;
}

// A floor for follow mode: a predictor told where each change of the tapper's tempo begins and
// its shape, and not its size. It takes each beat's time as a least-squares sum of an offset,
// the tempo, the ramp's shape, the step's change of tempo and the fermata's offset, fitted to
// the strikes before the beat, and plays by follow mode's rules: an early strike weighed against
// the prediction, a late one waited for by the prediction's spread, at most the wait.
constexpr int kTerms = 5;
using Terms = std::array<double, kTerms>;
using Equations = std::array<Terms, kTerms>;

Terms termsAt(int beat) {
    double ramp = 0.0;
    for (int b = kSteadyBeats; b < std::min(beat, kSteadyBeats + 2 * kRampBeats); ++b) {
        ramp += kBeatMs - beatLengthAfter(b);
    }
    return {1.0, double(beat), ramp / kBeatMs, double(std::max(0, beat - kStepBeat)),
            beat >= kHoldBeat ? 1.0 : 0.0};
}

// Solves a x = y by elimination with partial pivoting.
Terms solved(Equations a, Terms y) {
    for (int column = 0; column < kTerms; ++column) {
        int pivot = column;
        for (int row = column + 1; row < kTerms; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        std::swap(a[column], a[pivot]);
        std::swap(y[column], y[pivot]);
        for (int row = 0; row < kTerms; ++row) {
            if (row != column) {
                const double factor = a[row][column] / a[column][column];
                for (int k = column; k < kTerms; ++k) {
                    a[row][k] -= factor * a[column][k];
                }
                y[row] -= factor * y[column];
            }
        }
    }
    for (int row = 0; row < kTerms; ++row) {
        y[row] /= a[row][row];
    }
    return y;
}

double dot(const Terms& a, const Terms& b) {
    double sum = 0.0;
    for (int i = 0; i < kTerms; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

struct Fit {
    Equations equations;
    Terms coefficients;
};

// The terms fitted to the first `count` strikes.
Fit toldFit(const std::vector<double>& strikes, int count) {
    // A term no strike has shown yet stays 0, and leaves a prediction as unsure as can be.
    constexpr double kRidge = 1e-6;
    Fit fit{};
    Terms y{};
    for (int k = 0; k < count; ++k) {
        const Terms f = termsAt(k);
        for (int i = 0; i < kTerms; ++i) {
            y[i] += f[i] * strikes[k];
            for (int j = 0; j < kTerms; ++j) {
                fit.equations[i][j] += f[i] * f[j];
            }
        }
    }
    for (int i = 0; i < kTerms; ++i) {
        fit.equations[i][i] += kRidge;
    }
    fit.coefficients = solved(fit.equations, y);
    return fit;
}

struct Told {
    double beat;
    double variance;
};

// The told prediction of `beat` from the strikes before it, and its variance.
Told toldPrediction(const std::vector<double>& strikes, int beat) {
    const Fit fit = toldFit(strikes, beat);
    const Terms f = termsAt(beat);
    return {dot(f, fit.coefficients),
            std::min(kJitterMs * kJitterMs * dot(f, solved(fit.equations, f)), kBeatMs * kBeatMs)};
}

// The told tempo, in milliseconds a beat, once `beat` has been struck.
double toldTempo(const std::vector<double>& strikes, int beat) {
    const Fit fit = toldFit(strikes, beat + 1);
    return dot(termsAt(beat + 1), fit.coefficients) - dot(termsAt(beat), fit.coefficients);
}

// When follow mode's rules sound a beat told as `told` and struck at `strike`.
double toldNote(const Told& told, double strike) {
    const double strikeVariance = kJitterMs * kJitterMs;
    const double wait = BeatFollower::kDefaultWait * kBeatMs / (1.0 + kChange);
    const double hesitation = std::min(std::sqrt(told.variance), wait);
    if (strike < told.beat) {
        return told.beat + told.variance / (told.variance + strikeVariance) * (strike - told.beat);
    }
    return std::min(strike, told.beat + hesitation);
}

void addToldErrors(const Performance& performance, Samples& errors) {
    for (int beat = kFirstMeasuredBeat; beat < kBeats; ++beat) {
        const double strike = performance.strikes[beat];
        const double note = beat == kHoldBeat
                                ? strike
                                : toldNote(toldPrediction(performance.strikes, beat), strike);
        errors.add(std::fabs(note - performance.intended[beat]));
    }
}

std::string number(double value, const char* format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void addToldFloor(ResultTable& table) {
    Samples errors;
    Samples settling;
    int unsettled = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        const Performance performance = perform(kJitterMs, seed);
        addToldErrors(performance, errors);
        std::vector<double> tempos(kHoldBeat, 0.0);
        for (int beat = kStepBeat; beat < kHoldBeat; ++beat) {
            tempos[beat] = toldTempo(performance.strikes, beat);
        }
        if (const std::optional<int> beats = beatsToSettle(tempos)) {
            settling.add(*beats);
        } else {
            ++unsettled;
        }
    }
    const std::string told =
        "a predictor told where each change of tempo begins and its shape, "
        "not its size, by follow mode's rules: a floor for follow mode";
    table.add("beat's first note from intended beat, told", "ms", errors,
              "p95 " + number(errors.percentile95()) + " ms; " + told);
    table.add(
        "beats to tempo within 2 % after a 10 % step, told", "beat", settling,
        std::to_string(unsettled) + " of " + std::to_string(kSeeds) + " takes never; " + told);
}

}  // namespace

void followBesideDefault(const measure::Setup&, ResultTable& table) {
    MidiToScore converter({});
    Bytes score;
    if (!converter.convert(tappedFile(), score)) {
        throw std::runtime_error(converter.getError());
    }
    const double ticksPerBeat = kBeatMs / converter.getTickMs();
    double defaultP95 = 0.0;
    for (const bool follow : {false, true}) {
        const std::string label = follow ? "follow" : "default";
        Samples errors;
        Samples settling;
        int unsettled = 0;
        int skipped = 0;
        int doubled = 0;
        double longestStop = 0.0;
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            const Performance performance = perform(kJitterMs, seed);
            const Take played = take(score, ticksPerBeat, performance, follow);
            for (int beat = kFirstMeasuredBeat; beat < kBeats; ++beat) {
                if (played.beatNotes[beat]) {
                    errors.add(std::fabs(*played.beatNotes[beat] - performance.intended[beat]));
                }
            }
            if (const std::optional<int> beats = beatsToSettle(played.beatTempos)) {
                settling.add(*beats);
            } else {
                ++unsettled;
            }
            skipped += played.skipped;
            doubled += played.doubled;
            longestStop = std::max(longestStop, played.longestStop);
        }
        const double p95 = errors.percentile95();
        std::string target = "p95 " + number(p95) + " ms";
        if (follow) {
            target += "; target median <= 15, p95 <= 45 and <= " + number(defaultP95 / 2) +
                      " (half the default mode's)";
        } else {
            defaultP95 = p95;
        }
        table.add("beat's first note from intended beat, " + label, "ms", errors, target);
        const std::optional<int> steady =
            beatsToSettle(take(score, ticksPerBeat, perform(0.0, 0), follow).beatTempos);
        table.add("beats to tempo within 2 % after a 10 % step, " + label, "beat", settling,
                  std::to_string(unsettled) + " of " + std::to_string(kSeeds) +
                      " takes never; without jitter " +
                      (steady ? std::to_string(*steady) : std::string("never")) +
                      "; the tempo held at each beat, staying so; target <= 3");
        table.add("notes skipped / doubled, " + label, "-", Samples(),
                  std::to_string(skipped) + " / " + std::to_string(doubled) + " of " +
                      std::to_string(2 * kBeats * kSeeds) + "; target 0 / 0");
        table.add("longest stop at a late strike, " + label, "ms", Samples(),
                  number(longestStop) + " ms beyond the half beat before; target <= " +
                      number(BeatFollower::kDefaultWait * kBeatMs / (1.0 + kChange)) +
                      " (the wait, a quarter of the fastest beat)");
    }
    addToldFloor(table);
}

}  // namespace figures
