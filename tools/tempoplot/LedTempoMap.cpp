#include "tools/tempoplot/LedTempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/MidiTempoMap.h"

namespace {

constexpr int kSmallestDivision = 480;
// Divisions are whole numbers of this, so that every note down to a 64th and its triplets is a
// whole number of ticks.
constexpr int kDivisionGrain = 96;
constexpr int kLargestDivision = 32767 / kDivisionGrain * kDivisionGrain;
constexpr int kLongestTempo = 0xFFFFFF;
// Beats closer than this are one beat (a strike and its bounce).
constexpr double kSameBeatMs = 1.0;

bool whole(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

// A bar of `quarters` beaten in beats of `unit` quarters: the denominator is the beat's note,
// or the note that divides a dotted beat (6/8 for two dotted quarters), as small as a 64th.
std::string timeSignature(double quarters, double unit) {
    int power = 0;
    while (power < 6 && !(whole(unit * (1 << power) / 4) && whole(quarters * (1 << power) / 4))) {
        ++power;
    }
    const auto numerator = static_cast<int>(std::lround(quarters * (1 << power) / 4));
    // 24 MIDI clocks a click, 8 32nds a quarter.
    return {char(std::clamp(numerator, 1, 255)), char(power), 24, 8};
}

}  // namespace

bool LedTempoMap::build(const MidiFile& take, const Recording& recording,
                        const Notation& notation) {
    *this = LedTempoMap();
    readBeats(recording, notation);
    if (beats.size() < 2) {
        error = "the recording holds fewer than two beats; a tempo map needs two";
        return false;
    }
    double longestMsPerQuarter = 0;
    for (std::size_t k = 0; k + 1 < beats.size(); ++k) {
        longestMsPerQuarter =
            std::max(longestMsPerQuarter, (beats[k + 1].ms - beats[k].ms) / beats[k].quarters);
    }
    const int grains = static_cast<int>(std::ceil((longestMsPerQuarter + 1) / kDivisionGrain));
    division = std::clamp(grains * kDivisionGrain, kSmallestDivision, kLargestDivision);
    file.setFormat(1);
    file.setTicksPerQuarter(division);
    file.addTrack();
    const double firstNote = firstNoteMs(take);
    const bool leadIn = firstNote < beats[0].ms - 0.5;
    leadInTicks = leadIn ? static_cast<std::uint32_t>(division) : 0;
    placeBeats();
    addTempi(leadIn ? firstNote : beats[0].ms);
    addBars();
    addMetaTrack();
    addEvents(take);
    return true;
}

// Every beat led, in the order they fell; a take played in several scores is one timeline.
void LedTempoMap::readBeats(const Recording& recording, const Notation& notation) {
    std::size_t nextMeasure = 0;
    const std::vector<Recording::Mark>& measures = recording.getMeasures();
    const std::vector<Recording::Score>& scores = recording.getScores();
    for (std::size_t s = 0; s < scores.size(); ++s) {
        const bool ofPiece =
            notation.piece != nullptr &&
            std::find(notation.scores.begin(), notation.scores.end(), s) != notation.scores.end();
        for (const Recording::Beat& beat : scores[s].beats) {
            const bool barStart =
                nextMeasure < measures.size() && measures[nextMeasure].ms == beat.ms;
            nextMeasure += barStart ? 1 : 0;
            if (!beats.empty() && beat.ms - beats.back().ms < kSameBeatMs) {
                continue;
            }
            const Piece::BeatPlace* place =
                ofPiece ? notation.piece->beatPlace(beat.number - 1) : nullptr;
            beats.push_back({beat.ms, beat.measure, barStart,
                             place && place->quarters > 0 ? place->quarters : 1});
        }
    }
}

// Each beat at the ticks of the notes before it, counted from the start so that no rounding
// adds up.
void LedTempoMap::placeBeats() {
    double quarters = 0;
    for (LedBeat& beat : beats) {
        beat.tick = leadInTicks + static_cast<std::uint32_t>(std::lround(quarters * division));
        quarters += beat.quarters;
    }
}

double LedTempoMap::firstNoteMs(const MidiFile& take) const {
    const MidiTempoMap times(take);
    double first = std::numeric_limits<double>::infinity();
    for (const MidiFile::Track& track : take.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.kind() == 0x90 && event.isChannelMessage() && event.data2 != 0) {
                first = std::min(first, times.milliseconds(event.tick));
                break;
            }
        }
    }
    return first;
}

void LedTempoMap::addTempo(std::uint32_t tick, int microsecondsPerQuarter) {
    const int t = std::clamp(microsecondsPerQuarter, 1, kLongestTempo);
    metas.push_back(
        {tick, MidiFile::kTempo, {char(t >> 16), char((t >> 8) & 0xFF), char(t & 0xFF)}});
}

// A tempo at every beat, each rounded so that the time it leaves over goes to the next beat: the
// beats fall where they were led however many there are. The last beat's tempo goes on.
void LedTempoMap::addTempi(double from) {
    double at = from;
    if (leadInTicks > 0) {
        const int tempo = static_cast<int>(std::lround((beats[0].ms - from) * 1000.0));
        addTempo(0, tempo);
        spans.push_back({at, 0, tempo / 1000.0 / division});
        at += tempo / 1000.0;
    }
    int tempo = 0;
    for (std::size_t k = 0; k < beats.size(); ++k) {
        const std::uint32_t tick = beats[k].tick;
        const double startMs = at;
        if (k + 1 < beats.size()) {
            const double quarters = double(beats[k + 1].tick - tick) / division;
            tempo = std::clamp(
                static_cast<int>(std::lround((beats[k + 1].ms - at) * 1000.0 / quarters)), 1,
                kLongestTempo);
            at += tempo / 1000.0 * quarters;
        }
        addTempo(tick, tempo);
        spans.push_back({startMs, double(tick), tempo / 1000.0 / division});
    }
}

// A bar from each bar line (and from the first beat, a pickup when it starts none) to the next.
void LedTempoMap::addBars() {
    if (leadInTicks > 0) {
        metas.push_back({0, MidiFile::kTimeSignature, timeSignature(1, 1)});
    }
    std::string signatureBefore;
    for (std::size_t k = 0; k < beats.size();) {
        std::size_t end = k + 1;
        double quarters = beats[k].quarters;
        while (end < beats.size() && !beats[end].barStart) {
            quarters += beats[end++].quarters;
        }
        const std::string signature = timeSignature(quarters, beats[k].quarters);
        // The last bar, cut short where the take ends, keeps the bar before's metre.
        if (signature != signatureBefore && (end < beats.size() || signatureBefore.empty())) {
            metas.push_back({beats[k].tick, MidiFile::kTimeSignature, signature});
            signatureBefore = signature;
        }
        if (beats[k].barStart) {
            metas.push_back(
                {beats[k].tick, MidiFile::kMarker, "bar " + std::to_string(beats[k].measure)});
        }
        k = end;
    }
}

void LedTempoMap::addMetaTrack() {
    std::stable_sort(metas.begin(), metas.end(),
                     [](const Meta& a, const Meta& b) { return a.tick < b.tick; });
    for (const Meta& meta : metas) {
        file.addMeta(0, meta.tick, meta.type, meta.bytes);
    }
}

std::uint32_t LedTempoMap::tickAt(double ms) const {
    auto span = std::upper_bound(spans.begin(), spans.end(), ms,
                                 [](double t, const Span& s) { return t < s.ms; });
    if (span == spans.begin()) {
        return 0;
    }
    --span;
    return static_cast<std::uint32_t>(std::lround(span->tick + (ms - span->ms) / span->msPerTick));
}

// The take's channel events, a track for each of its tracks that holds any.
void LedTempoMap::addEvents(const MidiFile& take) {
    const MidiTempoMap times(take);
    for (const MidiFile::Track& track : take.getTracks()) {
        std::size_t out = 0;
        for (const MidiFile::Event& event : track) {
            if (!event.isChannelMessage()) {
                continue;
            }
            if (out == 0) {
                out = file.addTrack();
            }
            file.addChannelMessage(out, tickAt(times.milliseconds(event.tick)), event.status,
                                   event.data1, event.data2);
        }
    }
}
