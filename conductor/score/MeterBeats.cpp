#include "conductor/score/MeterBeats.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSame = 1e-6;
// A compound meter whose dotted beat lasts longer is beaten in its eighths (or its own note).
constexpr double kSlowestDottedBeatMs = 2000;
// A 3/8 bar that lasts no longer is beaten in one.
constexpr double kLongestBarInOneMs = 1000;

// The beats of a stretch `length` long in beats of `unit`: a remainder of half a beat or more
// is a beat of its own; there is one beat at least.
int beatsIn(double length, double unit) {
    const double whole = std::floor(length / unit + kSame);
    const bool ownBeat = length - whole * unit >= unit / 2 - kSame;
    return std::max(1, static_cast<int>(whole) + (ownBeat ? 1 : 0));
}

}  // namespace

MeterBeats::MeterBeats(const MidiTempoMap& tempoMap, const Options& options, double firstNoteTick,
                       double endTick)
    : tempoMap(tempoMap), options(options) {
    readSpans(endTick);
    chooseUnits();
    readBars();
    for (std::size_t b = 0; b < bars.size() && beats.size() <= kMaxBeats; ++b) {
        const bool pickup = b == 0 && bars.size() > 1 &&
                            (bars[0].end - bars[0].start < bars[0].fullTicks - kSame ||
                             firstNoteTick >= bars[0].start + bars[0].unit - kSame);
        if (pickup) {
            addPickup(bars[0], firstNoteTick);
        } else {
            addBar(bars[b], b + 1 == bars.size());
        }
    }
    if (beats.empty()) {
        beats.push_back({0, true});
    }
}

void MeterBeats::readSpans(double endTick) {
    const std::vector<MidiTempoMap::TimeSignature>& signatures = tempoMap.getTimeSignatures();
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        const MidiTempoMap::TimeSignature& signature = signatures[i];
        const double end =
            i + 1 < signatures.size() ? std::min<double>(signatures[i + 1].tick, endTick) : endTick;
        if (end > signature.tick + kSame) {
            const double barTicks =
                signature.numerator * 4.0 / signature.denominator * tempoMap.getTicksPerQuarter();
            spans.push_back({double(signature.tick), end, signature.numerator,
                             signature.denominator, barTicks});
        }
    }
}

// Each meter's own unit, and the unit of the meter around each bar cut short.
void MeterBeats::chooseUnits() {
    for (Span& span : spans) {
        span.cutShort = spans.size() > 1 && span.end - span.start <= span.barTicks + kSame;
        span.unit = ruleUnit(span);
        span.fullBar = span.barTicks;
    }
    const auto standing =
        std::find_if(spans.begin(), spans.end(), [](const Span& span) { return !span.cutShort; });
    const Span* around = standing == spans.end() ? nullptr : &*standing;
    for (Span& span : spans) {
        if (!span.cutShort || around == nullptr) {
            around = span.cutShort ? nullptr : &span;
            addChoice(span);
        } else if (givenBeats(span) == 0) {
            span.unit = around->unit;
            span.fullBar = around->fullBar;
        }
    }
}

int MeterBeats::givenBeats(const Span& span) const {
    const auto given = options.beatsPerMeter.find(meterName(span));
    return given == options.beatsPerMeter.end() ? 0 : given->second;
}

std::string MeterBeats::meterName(const Span& span) {
    return std::to_string(span.numerator) + "/" + std::to_string(span.denominator);
}

double MeterBeats::ruleUnit(const Span& span) const {
    if (const int given = givenBeats(span); given > 0) {
        return span.barTicks / given;
    }
    if (options.beatsPerBar > 0) {
        return span.barTicks / options.beatsPerBar;
    }
    if (options.beatQuarters > 0) {
        return options.beatQuarters * tempoMap.getTicksPerQuarter();
    }
    const double note = 4.0 / span.denominator * tempoMap.getTicksPerQuarter();
    const auto lastsMs = [&](double ticks) {
        return tempoMap.milliseconds(span.start + ticks) - tempoMap.milliseconds(span.start);
    };
    if (span.numerator % 3 == 0 && span.numerator > 3 && span.denominator >= 4) {
        return lastsMs(3 * note) > kSlowestDottedBeatMs ? note : 3 * note;
    }
    if (span.numerator == 3 && span.denominator >= 8) {
        return lastsMs(3 * note) <= kLongestBarInOneMs ? 3 * note : note;
    }
    return note;
}

void MeterBeats::addChoice(const Span& span) {
    const std::string meter = meterName(span);
    const bool known = std::any_of(choices.begin(), choices.end(),
                                   [&](const Choice& choice) { return choice.meter == meter; });
    if (!known) {
        choices.push_back(
            {meter, span.unit / tempoMap.getTicksPerQuarter(), beatsIn(span.barTicks, span.unit)});
    }
}

// The bars of each meter, the last one cut where the next meter starts; bars cut short that
// fill a bar of the meter around them together are one.
void MeterBeats::readBars() {
    for (const Span& span : spans) {
        for (double start = span.start; start < span.end - kSame && bars.size() <= kMaxBeats;
             start += span.barTicks) {
            const double end = std::min(start + span.barTicks, span.end);
            if (!bars.empty()) {
                Bar& last = bars.back();
                const double together = last.end - last.start + end - start;
                if (last.end - last.start < last.fullTicks - kSame &&
                    together <= last.fullTicks + kSame) {
                    last.end = end;
                    continue;
                }
            }
            bars.push_back({start, end, span.unit, span.fullBar});
        }
    }
}

// Counted back from the bar line, in whole beats, the silent ones left out.
void MeterBeats::addPickup(const Bar& bar, double firstNoteTick) {
    const int count = static_cast<int>(std::ceil((bar.end - bar.start) / bar.unit - kSame));
    int first = 0;
    while (first + 1 < count && bar.end - (count - first - 1) * bar.unit <= firstNoteTick + kSame) {
        ++first;
    }
    for (int k = first; k < count; ++k) {
        beats.push_back({bar.end - (count - k) * bar.unit, false});
    }
    pickupBeats = count - first;
}

// The last bar, which the end of the file may cut anywhere, has a beat wherever one starts
// before the end.
void MeterBeats::addBar(const Bar& bar, bool last) {
    const double length = bar.end - bar.start;
    const int count =
        last ? static_cast<int>(std::ceil(length / bar.unit - kSame)) : beatsIn(length, bar.unit);
    for (int k = 0; k < count; ++k) {
        beats.push_back({bar.start + k * bar.unit, k == 0});
    }
}
