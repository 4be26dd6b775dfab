#include "tools/tempoplot/Recording.h"

#include <algorithm>
#include <array>
#include <regex>

#include "toolkit/MidiTempoMap.h"

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;

// The number after the word, when the text is exactly "WORD N".
std::optional<int> numberAfter(const std::string& text, const std::string& word) {
    const std::string prefix = word + " ";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) {
        return std::nullopt;
    }
    int value = 0;
    // Follow mode's beats say after their number how they fell: "beat 12 predicted".
    for (std::size_t i = prefix.size(); i < text.size() && text[i] != ' '; ++i) {
        if (text[i] < '0' || text[i] > '9' || value > 1000000) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A date, and the time of day when there is one, in a text event ("recorded 2026-12-22 08:40").
std::string dateIn(const std::string& text) {
    static const std::regex date(R"(\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2})?)?)");
    std::smatch match;
    return std::regex_search(text, match, date) ? match.str() : std::string();
}

}  // namespace

bool Recording::read(const std::vector<std::uint8_t>& bytes) {
    *this = Recording();
    MidiFile file;
    if (!file.read(bytes.data(), bytes.size())) {
        error = file.getError();
        return false;
    }
    const MidiTempoMap tempoMap(file);
    std::vector<TimedText> markers;
    Sounding sounding;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            const double ms = tempoMap.milliseconds(event.tick);
            durationMs = std::max(durationMs, ms);
            if (event.isChannelMessage()) {
                addNoteEvent(event, ms, sounding);
            } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kMarker) {
                markers.push_back({ms, file.payload(event)});
            } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kText &&
                       date.empty()) {
                date = dateIn(file.payload(event));
            }
        }
    }
    // A note never ended sounds to the end.
    for (const auto& channel : sounding) {
        for (const std::vector<std::size_t>& open : channel) {
            for (std::size_t note : open) {
                notes[note].endMs = durationMs;
            }
        }
    }
    // Markers of several tracks interleave by time; within a track their order stands.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const TimedText& a, const TimedText& b) { return a.ms < b.ms; });
    for (const TimedText& marker : markers) {
        addMarker(marker);
    }
    return true;
}

// A note-off (or a note-on of velocity 0) ends the note of its channel and key begun first.
void Recording::addNoteEvent(const MidiFile::Event& event, double ms, Sounding& sounding) {
    const bool on = event.kind() == kNoteOn && event.data2 > 0;
    const bool off = event.kind() == kNoteOff || (event.kind() == kNoteOn && !on);
    std::vector<std::size_t>& open = sounding[event.channel()][event.data1 & 0x7F];
    if (on) {
        open.push_back(notes.size());
        notes.push_back({ms, ms, event.channel(), event.data1, event.data2});
    } else if (off && !open.empty()) {
        notes[open.front()].endMs = ms;
        open.erase(open.begin());
    }
}

void Recording::addMarker(const TimedText& marker) {
    ++markerCount;
    if (const std::optional<int> beat = numberAfter(marker.text, "beat")) {
        currentScore().beats.push_back({marker.ms, *beat, currentMeasure, pendingStrike});
        pendingStrike.reset();
        // Playback passes a bar line before it waits for the strike of the bar's first beat;
        // the bar begins with that beat.
        if (downbeatPending) {
            measures.push_back({marker.ms, currentMeasure});
            downbeatPending = false;
        }
    } else if (const std::optional<int> measure = numberAfter(marker.text, "measure")) {
        currentMeasure = *measure;
        downbeatPending = true;
    } else if (const std::optional<int> strike = numberAfter(marker.text, "strike")) {
        strikes.push_back({marker.ms, *strike});
        pendingStrike = strike;
    } else {
        scores.push_back({marker.text, {}});
        currentMeasure = 0;
        downbeatPending = false;
    }
}

Recording::Score& Recording::currentScore() {
    if (scores.empty()) {
        scores.push_back({"", {}});
    }
    return scores.back();
}

int Recording::beatCount() const {
    int count = 0;
    for (const Score& score : scores) {
        count += static_cast<int>(score.beats.size());
    }
    return count;
}
