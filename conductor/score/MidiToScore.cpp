#include "conductor/score/MidiToScore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <queue>
#include <sstream>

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
constexpr double kLargestShiftMs = 0.5 + 1e-9;
constexpr double kMaxScoreMs = 24.0 * 3600 * 1000;
// Times of a list and of the file's events that are one moment.
constexpr double kSameMs = 1e-3;
// The beat before a list of one beat.
constexpr double kListedBeatMs = 500;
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

// "1 beat", "3 beats".
std::string counted(long count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

bool MidiToScore::convert(const MidiFile& file, std::vector<std::uint8_t>& score) {
    if (file.getTracks().empty()) {
        error = "the file holds no track, so there is nothing to make a score of";
        return false;
    }
    const MidiTempoMap tempoMap(file);
    endMs = tempoMap.milliseconds(file.getEndTick());
    if (endMs > kMaxScoreMs) {
        error = "the file lasts more than 24 hours, longer than a score can be";
        return false;
    }
    this->file = &file;
    readTimeline(file, tempoMap);
    planBeats(tempoMap);
    if (beats.size() > MeterBeats::kMaxBeats) {
        error = "the file has more than a million beats; name a longer one with --beat";
        return false;
    }
    tickMs = options.tickMs > 0 ? options.tickMs : chooseTickMs();
    score.clear();
    out = &score;
    addPrelude(file);
    addEvents();
    out = nullptr;
    return true;
}

void MidiToScore::readTimeline(const MidiFile& file, const MidiTempoMap& tempoMap) {
    struct Position {
        double tick;
        std::size_t track;
        std::size_t index;
    };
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
        timeline.push_back({tempoMap.milliseconds(position.tick),
                            static_cast<std::uint32_t>(position.track),
                            static_cast<std::uint32_t>(position.index)});
        const MidiFile::Track& track = tracks[position.track];
        if (position.index + 1 < track.size()) {
            pending.push(
                {double(track[position.index + 1].tick), position.track, position.index + 1});
        }
    }
}

// The first sounding note's place, or the end of the timeline when nothing sounds.
const MidiToScore::Timed* MidiToScore::firstNote() const {
    for (const Timed& timed : timeline) {
        const MidiFile::Event& event = file->getTracks()[timed.track][timed.index];
        if (event.isChannelMessage() && event.kind() == 0x90 && event.data2 > 0) {
            return &timed;
        }
    }
    return nullptr;
}

void MidiToScore::planBeats(const MidiTempoMap& tempoMap) {
    if (!options.beatList.empty()) {
        planListedBeats();
        return;
    }
    const Timed* note = firstNote();
    const double noteTick = note ? file->getTracks()[note->track][note->index].tick : 0;
    const MeterBeats meter(tempoMap, options.meter, noteTick, file->getEndTick());
    for (const MeterBeats::Beat& beat : meter.getBeats()) {
        beats.push_back({tempoMap.milliseconds(beat.tick), beat.barStart});
    }
    choices = meter.getChoices();
    if (beats.size() == 1 && !choices.empty()) {
        // A file shorter than its first beat: the beat as long as its meter has it.
        firstBeatMs =
            tempoMap.milliseconds(choices.front().unitQuarters * tempoMap.getTicksPerQuarter());
    }
    pickupBeats = meter.getPickupBeats();
}

// The beats of the list up to the end of the file, and before them, a beat of the list's first
// length at a time, as many as the first note needs to be released by a strike.
void MidiToScore::planListedBeats() {
    for (const BeatList::Beat& beat : options.beatList) {
        if (beats.empty() || beat.ms < endMs) {
            beats.push_back(beat);
        }
    }
    const double step = beats.size() >= 2 ? beats[1].ms - beats[0].ms : kListedBeatMs;
    firstBeatMs = step;
    std::vector<BeatList::Beat> before;
    if (const Timed* note = firstNote()) {
        for (double ms = beats.front().ms - step; note->ms < ms + step - kSameMs; ms -= step) {
            before.insert(before.begin(), {ms, false});
        }
    }
    beats.insert(beats.begin(), before.begin(), before.end());
    const auto bar = std::find_if(beats.begin(), beats.end(),
                                  [](const BeatList::Beat& beat) { return beat.barStart; });
    pickupBeats = bar == beats.end() ? 0 : static_cast<int>(bar - beats.begin());
}

int MidiToScore::chooseTickMs() const {
    const double beatMs = beats.size() >= 2 ? beats[1].ms - beats[0].ms : firstBeatMs;
    const long longest =
        std::clamp(std::lrint(beatMs / kTicksPerFirstBeat), 1L, static_cast<long>(kMaxTickMs));
    if (options.wholeMillisecondTempo) {
        return static_cast<int>(longest);
    }
    for (int tick = static_cast<int>(longest); tick > 1; --tick) {
        if (fits(tick)) {
            return tick;
        }
    }
    return 1;
}

// Whether the events, the beats and the end all move by half a millisecond at most onto ticks
// of that many milliseconds; most ticks that do not fit fail at one of the first events.
bool MidiToScore::fits(int tick) const {
    const double origin = beats.front().ms;
    const auto near = [&](double ms) {
        const double from = std::max(0.0, ms - origin);
        return std::fabs(std::nearbyint(from / tick) * tick - from) <= kLargestShiftMs;
    };
    return std::all_of(timeline.begin(), timeline.end(),
                       [&](const Timed& timed) { return near(timed.ms); }) &&
           std::all_of(beats.begin(), beats.end(),
                       [&](const BeatList::Beat& beat) { return near(beat.ms); }) &&
           near(endMs);
}

// The events with the beats before them; the beats of the silence after the last event, and
// the notes never ended, up to the End of Track; a last event there keeps the silence, since
// the reader drops rests at the end.
void MidiToScore::addEvents() {
    for (const Timed& timed : timeline) {
        addBeats(timed.ms);
        moveTo(timed.ms);
        addEvent(file->getTracks()[timed.track][timed.index]);
    }
    addBeats(endMs);
    moveTo(endMs);
    endOpenNotes();
    if (now > lastScoreTick) {
        add(ChordOff, {kNoTrack});
    }
}

// The beats up to the time and at it, and the measures that start with them.
void MidiToScore::addBeats(double ms) {
    for (; nextBeat < beats.size() && beats[nextBeat].ms <= ms + kSameMs; ++nextBeat) {
        moveTo(beats[nextBeat].ms);
        if (beats[nextBeat].barStart) {
            add(Measure, {});
        }
        add(Beat, {});
    }
}

std::string MidiToScore::summary() const {
    std::ostringstream line;
    if (!options.beatList.empty()) {
        line << "beats from the list";
    }
    for (const MeterBeats::Choice& choice : choices) {
        line << (&choice == &choices.front() ? "" : ", ") << choice.meter << " in "
             << counted(choice.beatsPerBar, "beat") << " of " << choice.unitQuarters
             << (choice.unitQuarters == 1 ? " quarter" : " quarters");
    }
    const long bars = std::count_if(beats.begin(), beats.end(),
                                    [](const BeatList::Beat& beat) { return beat.barStart; });
    line << "; " << (pickupBeats == 0 ? "no pickup" : "a pickup of " + counted(pickupBeats, "beat"))
         << "; " << counted(bars, "bar") << ", " << counted(long(beats.size()), "beat")
         << "; a tick of " << tickMs << " ms, events moved by up to " << std::fixed
         << std::setprecision(3) << largestShiftMs << " ms";
    return line.str();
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

// An event before the first beat (a setting at the start of a pickup's silence) is at the
// score's start, and counts as no move. A listed beat a hair after an event comes before it,
// and may round to a later tick: the event then keeps the beat's tick.
void MidiToScore::moveTo(double ms) {
    nowMs = std::max(0.0, ms - beats.front().ms);
    now = std::max(lastScoreTick, std::llround(nowMs / tickMs));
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
