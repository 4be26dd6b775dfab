#include "toolkit/Recording.h"

#include <algorithm>
#include <array>
#include <regex>

#include "toolkit/MidiTempoMap.h"

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kControlChange = 0xB0;
constexpr int kSustain = 64;
constexpr int kAllSoundOff = 120;
constexpr int kResetAllControllers = 121;
// 123, and the mode messages 124 to 127 after it, each of which implies it.
constexpr int kAllNotesOff = 123;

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
                addChannelEvent(event, ms, sounding);
            } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kMarker) {
                markers.push_back({ms, file.payload(event)});
            } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kText &&
                       date.empty()) {
                date = dateIn(file.payload(event));
            }
        }
    }
    // A note never ended sounds to the end.
    for (Channel& channel : sounding) {
        for (std::vector<std::size_t>& open : channel.keys) {
            channel.pedalHeld.insert(channel.pedalHeld.end(), open.begin(), open.end());
        }
        endPedalHeld(durationMs, channel);
    }
    // Markers of several tracks interleave by time; within a track their order stands.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const TimedText& a, const TimedText& b) { return a.ms < b.ms; });
    for (const TimedText& marker : markers) {
        addMarker(marker);
    }
    return true;
}

// A note-off (or a note-on of velocity 0) lets go of the note of its channel and key begun
// first; a controller may end many.
void Recording::addChannelEvent(const MidiFile::Event& event, double ms, Sounding& sounding) {
    Channel& channel = sounding[event.channel()];
    const bool on = event.kind() == kNoteOn && event.data2 > 0;
    const bool off = event.kind() == kNoteOff || (event.kind() == kNoteOn && !on);
    std::vector<std::size_t>& open = channel.keys[event.data1 & 0x7F];
    if (on) {
        open.push_back(notes.size());
        notes.push_back({ms, ms, event.channel(), event.data1, event.data2});
    } else if (off && !open.empty()) {
        release(open.front(), ms, channel);
        open.erase(open.begin());
    } else if (event.kind() == kControlChange) {
        addController(event.data1, event.data2, ms, channel);
    }
}

// The controllers that end notes as a synthesizer ends them: sustain off ends those the pedal
// held; All Notes Off (and the mode messages, which imply it) lets go of every key, so that
// the pedal still holds them; All Sound Off silences all at once; Reset All Controllers lifts
// the pedal.
void Recording::addController(int controller, int value, double ms, Channel& channel) {
    if (controller == kSustain || controller == kResetAllControllers) {
        channel.pedalDown = controller == kSustain && value >= 64;
        if (!channel.pedalDown) {
            endPedalHeld(ms, channel);
        }
    } else if (controller == kAllSoundOff || controller >= kAllNotesOff) {
        for (std::vector<std::size_t>& open : channel.keys) {
            for (std::size_t note : open) {
                release(note, ms, channel);
            }
            open.clear();
        }
        if (controller == kAllSoundOff) {
            endPedalHeld(ms, channel);
        }
    }
}

void Recording::release(std::size_t note, double ms, Channel& channel) {
    notes[note].endMs = ms;
    if (channel.pedalDown) {
        channel.pedalHeld.push_back(note);
    }
}

void Recording::endPedalHeld(double ms, Channel& channel) {
    for (std::size_t note : channel.pedalHeld) {
        notes[note].endMs = ms;
    }
    channel.pedalHeld.clear();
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
    } else if (marker.text != "upbeat") {
        // Any other text starts a score; a preparatory strike's "upbeat" releases no beat.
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
