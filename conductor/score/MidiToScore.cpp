#include "conductor/score/MidiToScore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <queue>

#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreWriter.h"

namespace {

// A VelocitySourceSet mode that adds nothing to the velocities, and the ControllerSet kind
// that sends one control change at once.
constexpr int kAddNothing = 4;
constexpr int kControlAtOnce = 5;
// The player reads an event for track 0 and does nothing with it.
constexpr int kNoTrack = 0;
constexpr int kTicksPerFirstBeat = 48;
constexpr double kMaxScoreMs = 24.0 * 3600 * 1000;
constexpr double kSameTick = 1e-6;
// A day of beats at 120 bpm is 172,800; more only comes from a tempo nobody conducts.
constexpr int kMaxBeats = 1000000;
constexpr int kCuePoint = 0x07;

int trackOf(int channel) {
    return channel + 1;
}

// The player bends the channel below its track's, so a bend meant for channel c goes out on
// the track of channel c + 1.
int bendTrackOf(int channel) {
    return trackOf((channel + 1) & 0x0F);
}

const char* metaKind(int type) {
    switch (type) {
        case 0x01:
            return "texts";
        case 0x02:
            return "copyright notices";
        case 0x03:
            return "track names";
        case 0x04:
            return "instrument names";
        case 0x05:
            return "lyrics";
        case 0x06:
            return "markers";
        case 0x07:
            return "cue points";
        case 0x59:
            return "key signatures";
        default:
            return "other meta events";
    }
}

}  // namespace

// The beats of the file in time order, bar by bar through the time signatures; a change of
// signature inside a bar starts a new bar there.
class MidiToScore::BeatGrid {
  public:
    BeatGrid(const MidiToScore& converter, const MidiTempoMap& tempoMap)
        : converter(converter), tempoMap(tempoMap), signatures(tempoMap.getTimeSignatures()) {
        startBar(0);
    }

    double tick() const { return beatTick; }
    bool atBarLine() const { return beatInBar == 0; }

    void advance() {
        if (beatTick + beatLength >= barEnd - kSameTick) {
            startBar(barEnd);
        } else {
            beatTick += beatLength;
            ++beatInBar;
        }
    }

  private:
    void startBar(double at) {
        while (next < signatures.size() && signatures[next].tick <= at + kSameTick) {
            current = next++;
        }
        const MidiTempoMap::TimeSignature& signature = signatures[current];
        barEnd =
            at + signature.numerator * 4.0 / signature.denominator * tempoMap.getTicksPerQuarter();
        if (next < signatures.size()) {
            barEnd = std::min(barEnd, static_cast<double>(signatures[next].tick));
        }
        beatLength = converter.beatTicks(tempoMap, signature);
        beatTick = at;
        beatInBar = 0;
    }

    const MidiToScore& converter;
    const MidiTempoMap& tempoMap;
    const std::vector<MidiTempoMap::TimeSignature>& signatures;
    std::size_t current = 0;
    std::size_t next = 0;
    double barEnd = 0;
    double beatLength = 0;
    double beatTick = 0;
    int beatInBar = 0;
};

double MidiToScore::beatTicks(const MidiTempoMap& tempoMap,
                              const MidiTempoMap::TimeSignature& signature) const {
    const double quarters =
        options.beatQuarters > 0 ? options.beatQuarters : 4.0 / signature.denominator;
    return quarters * tempoMap.getTicksPerQuarter();
}

int MidiToScore::defaultTickMs(const MidiTempoMap& tempoMap) const {
    const double firstBeatMs =
        tempoMap.milliseconds(beatTicks(tempoMap, tempoMap.getTimeSignatures().front()));
    // Halves go to the even neighbour: 12.5 ms, a 48th of a beat at 100 bpm, gives 12.
    const long ms = std::lrint(firstBeatMs / kTicksPerFirstBeat);
    return static_cast<int>(std::clamp(ms, 1L, static_cast<long>(kMaxTickMs)));
}

bool MidiToScore::convert(const MidiFile& file, std::vector<std::uint8_t>& score) {
    if (file.getTracks().empty()) {
        error = "the file holds no track, so there is nothing to make a score of";
        return false;
    }
    const MidiTempoMap tempoMap(file);
    tickMs = options.tickMs > 0 ? options.tickMs : defaultTickMs(tempoMap);
    const double endTick = file.getEndTick();
    if (tempoMap.milliseconds(endTick) > kMaxScoreMs) {
        error = "the file lasts more than 24 hours, longer than a score can be";
        return false;
    }
    score.clear();
    out = &score;
    this->file = &file;
    addPrelude(file);
    BeatGrid grid(*this, tempoMap);
    const bool whole = addEvents(file, tempoMap, grid, endTick) && addEnd(grid, tempoMap, endTick);
    out = nullptr;
    return whole;
}

// The beats of the silence after the last event, and the notes never ended, up to the End of
// Track; a last event there keeps the silence, since the reader drops rests at the end.
bool MidiToScore::addEnd(BeatGrid& grid, const MidiTempoMap& tempoMap, double endTick) {
    if (!addBeats(grid, tempoMap, endTick, endTick)) {
        return false;
    }
    moveTo(endTick, tempoMap);
    endOpenNotes();
    if (now > lastScoreTick) {
        add(ChordOff, {kNoTrack});
    }
    return true;
}

// The events of every track in time order (at one tick, track by track, each in its order),
// with the beats before them.
bool MidiToScore::addEvents(const MidiFile& file, const MidiTempoMap& tempoMap, BeatGrid& grid,
                            double endTick) {
    auto later = [](const Position& a, const Position& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    };
    std::priority_queue<Position, std::vector<Position>, decltype(later)> pending(later);
    const std::vector<MidiFile::Track>& tracks = file.getTracks();
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t].empty()) {
            pending.push({double(tracks[t].front().tick), t, 0});
        }
    }
    while (!pending.empty()) {
        const Position position = pending.top();
        pending.pop();
        if (!addBeats(grid, tempoMap, position.tick, endTick)) {
            return false;
        }
        const MidiFile::Track& track = tracks[position.track];
        moveTo(position.tick, tempoMap);
        addEvent(track[position.index]);
        if (position.index + 1 < track.size()) {
            pending.push(
                {double(track[position.index + 1].tick), position.track, position.index + 1});
        }
    }
    return true;
}

// The beats up to the tick and at it, and the measures that start with them; none falls at the
// file's last moment (but a file of one moment has its first).
bool MidiToScore::addBeats(BeatGrid& grid, const MidiTempoMap& tempoMap, double tick,
                           double endTick) {
    for (; grid.tick() <= tick && (grid.tick() < endTick || grid.tick() == 0); grid.advance()) {
        moveTo(grid.tick(), tempoMap);
        if (grid.atBarLine()) {
            add(Measure, {});
        }
        add(Beat, {});
        if (++beats > kMaxBeats) {
            error = "the file has more than a million beats; name a longer one with --beat";
            return false;
        }
    }
    return true;
}

void MidiToScore::addPrelude(const MidiFile& file) {
    bool used[17] = {};
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            const int kind = event.kind();
            if (event.isChannelMessage() && kind != 0xA0 && kind != 0xD0) {
                used[kind == 0xE0 ? bendTrackOf(event.channel()) : trackOf(event.channel())] = true;
            }
        }
    }
    const int tempo = 4 * tickMs;
    add(TempoSet, {tempo & 0x3F, tempo >> 6});
    for (int track = 1; track <= 16; ++track) {
        if (used[track]) {
            add(ChannelSet, {track, track - 1});
            add(VelocitySourceSet, {track, 0, kAddNothing});
        }
    }
}

void MidiToScore::moveTo(double tick, const MidiTempoMap& tempoMap) {
    nowMs = tempoMap.milliseconds(tick);
    now = std::llround(nowMs / tickMs);
}

void MidiToScore::add(int type, std::initializer_list<int> data) {
    largestShiftMs = std::max(largestShiftMs, std::fabs(double(now * tickMs) - nowMs));
    ScoreWriter(*out).add(static_cast<int>(now - lastScoreTick), type, data);
    lastScoreTick = now;
}

void MidiToScore::addEvent(const MidiFile::Event& event) {
    if (event.isChannelMessage()) {
        addChannelMessage(event);
    } else if (event.status != MidiFile::kMeta) {
        drop("SysEx messages");
    } else if (isHoldMarker(event)) {
        add(Hold, {});
    } else if (event.metaType != MidiFile::kTempo && event.metaType != MidiFile::kTimeSignature) {
        drop(metaKind(event.metaType));
    }
}

// A marker or cue point "hold" or "fermata", in any case: follow mode waits at the next Beat.
bool MidiToScore::isHoldMarker(const MidiFile::Event& event) const {
    if (event.metaType != MidiFile::kMarker && event.metaType != kCuePoint) {
        return false;
    }
    std::string text = file->payload(event);
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text == "hold" || text == "fermata";
}

void MidiToScore::addChannelMessage(const MidiFile::Event& event) {
    const int channel = event.channel();
    const int track = trackOf(channel);
    int& open = openNotes[channel][event.data1];
    switch (event.kind()) {
        case 0x90:
            if (event.data2 > 0) {
                ++open;
                add(SingleNoteOn, {track, event.data1, event.data2});
                break;
            }
            [[fallthrough]];
        case 0x80:
            if (open == 0) {
                drop("note-offs with no note sounding");
                break;
            }
            --open;
            add(SingleNoteOff, {track, event.data1});
            break;
        case 0xA0:
            drop("key pressure messages");
            break;
        case 0xB0:
            add(ControllerSet, {0, 0, event.data1, channel, kControlAtOnce, event.data2, 0});
            break;
        case 0xC0:
            add(ProgramSet, {track, event.data1});
            break;
        case 0xD0:
            drop("channel pressure messages");
            break;
        default:
            add(PitchBendSet, {bendTrackOf(channel), event.data1, event.data2});
            break;
    }
}

// A note the file never ended ends with the file.
void MidiToScore::endOpenNotes() {
    for (int channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            for (; openNotes[channel][key] > 0; --openNotes[channel][key]) {
                add(SingleNoteOff, {trackOf(channel), key});
            }
        }
    }
}
