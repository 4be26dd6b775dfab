#include "conductor/score/ScoreToMidi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "conductor/score/ScoreReader.h"

namespace {

constexpr int kSustain = 64;
constexpr int kControlAtOnce = 5;
constexpr int kMaxMicrosecondsPerQuarter = 0xFFFFFF;

bool validTrack(int track) {
    return track >= 1 && track <= 16;
}

}  // namespace

// The events as the player reads them, each at its tick from the start.
std::vector<ScoreToMidi::Event> ScoreToMidi::readEvents(const std::vector<std::uint8_t>& score) {
    ScoreReader reader;
    reader.openBytes(score);
    std::vector<Event> events;
    for (Event event; reader.readEvent(event);) {
        event.tick = reader.getScorePosition();
        events.push_back(event);
    }
    return events;
}

int ScoreToMidi::ticksPerBeat(const std::vector<Event>& events) {
    std::vector<long long> beats;
    for (const Event& event : events) {
        if (event.type == Beat && beats.size() < 2) {
            beats.push_back(event.tick);
        }
    }
    const long long ticks = beats.size() == 2 ? beats[1] - beats[0] : 0;
    return ticks > 0 && ticks <= 0x7FFF ? static_cast<int>(ticks) : kDefaultTicksPerBeat;
}

MidiFile ScoreToMidi::render(const std::vector<std::uint8_t>& score) {
    const std::vector<Event> events = readEvents(score);
    division = ticksPerBeat(events);
    file.setFormat(1);
    file.setTicksPerQuarter(division);
    addTracks(events);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].tick != now) {
            writeTempo();
        }
        now = events[i].tick;
        play(events, i);
    }
    writeTempo();
    endSoundingNotes();
    return std::move(file);
}

void ScoreToMidi::addTracks(const std::vector<Event>& events) {
    file.addMeta(file.addTrack(), 0, MidiFile::kTrackName, "conductor");
    for (const Event& event : events) {
        if (namesTrack(event.type) && validTrack(event.d(0))) {
            midiTrackOf[event.d(0)] = 1;
        }
    }
    for (int track = 1; track <= 16; ++track) {
        if (midiTrackOf[track] != 0) {
            midiTrackOf[track] = file.addTrack();
            file.addMeta(midiTrackOf[track], 0, MidiFile::kTrackName,
                         "track " + std::to_string(track));
        }
    }
}

void ScoreToMidi::play(const std::vector<Event>& events, std::size_t index) {
    const Event& event = events[index];
    switch (event.type) {
        case TempoSet:
            tempo = static_cast<float>((event.d(0) + 64 * event.d(1)) / 4);
            tempoTick = now;
            break;
        case BeatScale:
            if (event.d(1) != 0 && event.d(2) != 0) {
                tempo = static_cast<float>(event.d(1)) * tempo / static_cast<float>(event.d(2));
                tempoTick = now;
            }
            break;
        case Reset:
            for (int k = 0; k < 16; ++k) {
                channelMap[k] = k;
            }
            tempo = 1.0f;
            tempoTick = now;
            break;
        case ControllerSet:
            if (event.d(4) == kControlAtOnce) {
                send(0, 0xB0 | (event.d(3) & 0x0F), event.d(2),
                     std::max(0, event.d(5) - event.d(6)));
            }
            break;
        case Measure:
            timeSignatureAt(events, index);
            break;
        default:
            if (validTrack(event.d(0))) {
                playTrackEvent(event);
            }
            break;
    }
}

void ScoreToMidi::playTrackEvent(const Event& event) {
    const int track = event.d(0);
    std::vector<int>& held = heldChords[track - 1];
    switch (event.type) {
        case ChordOn:
        case ChordOff:
            for (int key : held) {
                noteOff(track, key);
            }
            held.clear();
            for (int i = 1; event.type == ChordOn && i < event.dataCount; i += 2) {
                noteOn(track, event.d(i), event.d(i + 1));
                held.push_back(event.d(i));
            }
            break;
        case ProgramSet:
            send(midiTrackOf[track], 0xC0 | channelOf(track), event.d(1), 0);
            break;
        case ChannelSet:
            channelMap[track - 1] = event.d(1);
            break;
        case SustainOff:
        case SustainOn:
            send(midiTrackOf[track], 0xB0 | channelBelow(track), kSustain,
                 event.type == SustainOn ? 127 : 0);
            break;
        case VelocitySourceSet:
            sources[track - 1] = {event.d(1), event.d(2)};
            break;
        case SingleNoteOn:
            noteOn(track, event.d(1), event.d(2));
            break;
        case SingleNoteOff:
            noteOff(track, event.d(1));
            break;
        case PitchBendSet:
            send(midiTrackOf[track], 0xE0 | channelBelow(track), event.d(1), event.d(2));
            break;
        default:
            break;
    }
}

// Once its tick has passed, so that of several changes at one tick only the last is written.
void ScoreToMidi::writeTempo() {
    if (written && tempo == writtenTempo) {
        return;
    }
    written = true;
    writtenTempo = tempo;
    const long microseconds = std::lround(static_cast<double>(tempo) * division * 1000);
    const long clamped =
        std::clamp(microseconds, 1L, static_cast<long>(kMaxMicrosecondsPerQuarter));
    const std::string bytes{static_cast<char>(clamped >> 16), static_cast<char>(clamped >> 8),
                            static_cast<char>(clamped)};
    file.addMeta(0, static_cast<std::uint32_t>(tempoTick), MidiFile::kTempo, bytes);
}

// A bar of as many quarter notes as the measure has beats, written where that number changes.
void ScoreToMidi::timeSignatureAt(const std::vector<Event>& events, std::size_t measure) {
    int beats = 0;
    for (std::size_t i = measure + 1; i < events.size() && events[i].type != Measure; ++i) {
        beats += events[i].type == Beat ? 1 : 0;
    }
    if (beats == 0 || beats > 255 || beats == beatsPerBar) {
        return;
    }
    beatsPerBar = beats;
    const std::string bytes{static_cast<char>(beats), 2, 24, 8};
    file.addMeta(0, static_cast<std::uint32_t>(now), MidiFile::kTimeSignature, bytes);
}

int ScoreToMidi::velocity(int track, int byte) const {
    const VelocitySource& source = sources[track - 1];
    // The batons are at rest, so their positions add nothing.
    const int added = source.mode >= 1 && source.mode <= 4 ? 0
                      : source.mode == 5                   ? source.selector
                                                           : track;
    return std::clamp(added + byte, 1, 127);
}

void ScoreToMidi::noteOn(int track, int key, int byte) {
    const int channel = channelOf(track);
    ++sounding[channel][key & 0x7F];
    soundingTrack[channel][key & 0x7F] = midiTrackOf[track];
    send(midiTrackOf[track], 0x90 | channel, key, velocity(track, byte));
}

void ScoreToMidi::noteOff(int track, int key) {
    const int channel = channelOf(track);
    sounding[channel][key & 0x7F] = std::max(0, sounding[channel][key & 0x7F] - 1);
    send(midiTrackOf[track], 0x80 | channel, key, 0);
}

void ScoreToMidi::send(std::size_t midiTrack, int status, int data1, int data2) {
    file.addChannelMessage(midiTrack, static_cast<std::uint32_t>(now), status, data1, data2);
}

void ScoreToMidi::endSoundingNotes() {
    for (int channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            for (; sounding[channel][key] > 0; --sounding[channel][key]) {
                send(soundingTrack[channel][key], 0x80 | channel, key, 0);
            }
        }
    }
}
