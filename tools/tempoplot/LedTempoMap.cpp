#include "tools/tempoplot/LedTempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/MidiTempoMap.h"

namespace {

constexpr int kSmallestDivision = 480;
constexpr int kLargestDivision = 32767;
constexpr int kLongestTempo = 0xFFFFFF;
// Beats closer than this are one beat (a strike and its bounce).
constexpr double kSameBeatMs = 1.0;

std::string timeSignature(int beats) {
    // n quarters: 2 is the quarter's log2 denominator; 24 clocks a click, 8 32nds a quarter.
    return {char(beats), 2, 24, 8};
}

}  // namespace

bool LedTempoMap::build(const MidiFile& take, const Recording& recording) {
    *this = LedTempoMap();
    readBeats(recording);
    if (beats.size() < 2) {
        error = "the recording holds fewer than two beats; a tempo map needs two";
        return false;
    }
    double longestMs = 0;
    for (std::size_t k = 0; k + 1 < beats.size(); ++k) {
        longestMs = std::max(longestMs, beats[k + 1].ms - beats[k].ms);
    }
    division =
        std::clamp(static_cast<int>(std::ceil(longestMs)) + 1, kSmallestDivision, kLargestDivision);
    file.setFormat(1);
    file.setTicksPerQuarter(division);
    file.addTrack();
    const double firstNote = firstNoteMs(take);
    const bool leadIn = firstNote < beats[0].ms - 0.5;
    leadInTicks = leadIn ? static_cast<std::uint32_t>(division) : 0;
    addTempi(leadIn ? firstNote : beats[0].ms);
    addBars();
    addMetaTrack();
    addEvents(take);
    return true;
}

// Every beat led, in the order they fell; a take played in several scores is one timeline.
void LedTempoMap::readBeats(const Recording& recording) {
    std::size_t nextMeasure = 0;
    const std::vector<Recording::Mark>& measures = recording.getMeasures();
    for (const Recording::Score& score : recording.getScores()) {
        for (const Recording::Beat& beat : score.beats) {
            const bool barStart =
                nextMeasure < measures.size() && measures[nextMeasure].ms == beat.ms;
            nextMeasure += barStart ? 1 : 0;
            if (!beats.empty() && beat.ms - beats.back().ms < kSameBeatMs) {
                continue;
            }
            beats.push_back({beat.ms, beat.measure, barStart});
        }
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
        const auto tick = static_cast<std::uint32_t>(leadInTicks + k * division);
        if (k + 1 < beats.size()) {
            tempo = std::clamp(static_cast<int>(std::lround((beats[k + 1].ms - at) * 1000.0)), 1,
                               kLongestTempo);
        }
        addTempo(tick, tempo);
        spans.push_back({at, double(tick), tempo / 1000.0 / division});
        at += tempo / 1000.0;
    }
}

// A bar from each bar line (and from the first beat, a pickup when it starts none) to the next.
void LedTempoMap::addBars() {
    if (leadInTicks > 0) {
        metas.push_back({0, MidiFile::kTimeSignature, timeSignature(1)});
    }
    int beatsBefore = -1;
    for (std::size_t k = 0; k < beats.size();) {
        std::size_t end = k + 1;
        while (end < beats.size() && !beats[end].barStart) {
            ++end;
        }
        const int count = static_cast<int>(end - k);
        const auto tick = static_cast<std::uint32_t>(leadInTicks + k * division);
        // The last bar, cut short where the take ends, keeps the bar before's metre.
        if (count != beatsBefore && (end < beats.size() || beatsBefore < 0)) {
            metas.push_back({tick, MidiFile::kTimeSignature, timeSignature(count)});
            beatsBefore = count;
        }
        if (beats[k].barStart) {
            metas.push_back({tick, MidiFile::kMarker, "bar " + std::to_string(beats[k].measure)});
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
