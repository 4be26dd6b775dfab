/*
 * Walks a score once and turns its events into a picture measured in beats. Deltas add up to a
 * running tick and a running time; a Beat event records both, while notes wait as sounding spans
 * until something ends them. The finished spans are converted from ticks to beats after the last
 * event, since a note's place depends on the beats around it.
 */
#include "conductor/score/ScoreOutline.h"

#include <algorithm>

#include "conductor/score/ScoreReader.h"

namespace {

// A key of -1 stands for every key of the track, as a ChordOff releases its chord.
constexpr int kEveryKey = -1;

}  // namespace

// The player's clock: each delta lasts its ticks at the tick length in force, set by TempoSet
// and put back by Reset.
void ScoreOutline::read(ScoreReader& reader) {
    *this = ScoreOutline();
    double msPerTick = 1.0;
    double now = 0;
    long long tick = 0;
    ScoreEvent event;
    while (reader.readEvent(event)) {
        tick += event.delta;
        now += event.delta * msPerTick;
        switch (event.type) {
            case TempoSet:
                msPerTick = (event.d(0) + 64 * event.d(1)) / 4;
                break;
            case Reset:
                msPerTick = 1.0;
                break;
            case Beat:
                beatTicks.push_back(tick);
                beatMs.push_back(now);
                break;
            case Measure:
                ++measures;
                break;
            case ChordOn:
                noteOff(event.d(0), kEveryKey, tick);
                // Keys stand at the odd places with their velocities between them: a chord with
                // data 1 60 70 64 70 67 70 starts keys 60, 64 and 67 on track 1.
                for (int i = 1; i < event.dataCount; i += 2) {
                    noteOn(event.d(0), event.d(i), tick);
                }
                break;
            case ChordOff:
                noteOff(event.d(0), kEveryKey, tick);
                break;
            case SingleNoteOn:
                noteOn(event.d(0), event.d(1), tick);
                break;
            case SingleNoteOff:
                noteOff(event.d(0), event.d(1), tick);
                break;
            default:
                break;
        }
    }
    // What still sounds at the end lasts to the end.
    for (int track = 0; !sounding.empty(); ++track) {
        // Tracks come from data bytes, 0 to 255, so the loop ends once it has passed the highest
        // track still sounding.
        noteOff(track, kEveryKey, tick);
    }
    for (const Span& span : ended) {
        const double start = beatAt(span.start);
        noteList.push_back({start, beatAt(span.end) - start, span.key, span.track});
    }
    std::sort(noteList.begin(), noteList.end(),
              [](const Note& a, const Note& b) { return a.beat < b.beat; });
    ended.clear();
}

void ScoreOutline::noteOn(int track, int key, long long tick) {
    // A key struck again ends its earlier note first, so a track holds at most one sounding span
    // per key.
    noteOff(track, key, tick);
    sounding.push_back({key, track, tick, tick});
}

void ScoreOutline::noteOff(int track, int key, long long tick) {
    auto ends = [&](const Span& held) {
        return held.track == track && (key == kEveryKey || held.key == key);
    };
    for (const Span& held : sounding) {
        if (ends(held)) {
            ended.push_back({held.key, held.track, held.start, tick});
        }
    }
    sounding.erase(std::remove_if(sounding.begin(), sounding.end(), ends), sounding.end());
}

double ScoreOutline::beatAt(long long tick) const {
    if (beatTicks.empty()) {
        return 0;
    }
    // With beats at ticks 48, 96 and 144, tick 108 finds beat 1 and gives 1.25. Tick 24 gives
    // -0.5, and tick 168, past the last beat, is measured from beat 1: 1 + 72 / 48 = 2.5.
    const auto after = std::upper_bound(beatTicks.begin(), beatTicks.end(), tick);
    // Before the first beat and past the last, the neighbouring beat's length measures.
    std::size_t k =
        after == beatTicks.begin() ? 0 : static_cast<std::size_t>(after - beatTicks.begin()) - 1;
    if (k + 1 >= beatTicks.size()) {
        k = beatTicks.size() >= 2 ? beatTicks.size() - 2 : 0;
    }
    const long long length = beatTicks.size() >= 2 ? beatTicks[k + 1] - beatTicks[k] : 0;
    // A single beat, or two on the same tick, leave no length to divide by.
    if (length <= 0) {
        return static_cast<double>(k);
    }
    return static_cast<double>(k) + static_cast<double>(tick - beatTicks[k]) / length;
}

double ScoreOutline::writtenMsPerBeat(int number) const {
    if (number < 0 || number + 1 >= beatCount()) {
        return 0;
    }
    return beatMs[static_cast<std::size_t>(number) + 1] - beatMs[static_cast<std::size_t>(number)];
}
