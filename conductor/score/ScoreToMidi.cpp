/*
 * Converts a score's bytes into a multi-track MIDI file by reading them twice. The first reading
 * finds the beats, the bars, the end and the tracks in use, and from these the ticks a quarter
 * note gets; the second plays the events into the track writers. The stretch between two beats, a
 * segment, becomes one quarter note whatever its score ticks, and tempo changes in track 0 make up
 * for uneven lengths. Playing relies on the first reading's results, and nothing gathered is
 * cleared, so an object serves for one write.
 */
#include "conductor/score/ScoreToMidi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "conductor/score/ScoreReader.h"
#include "toolkit/MidiFile.h"

namespace {

constexpr int kSustain = 64;
constexpr int kControlAtOnce = 5;
// A MIDI file keeps a tempo in three bytes.
constexpr long kMaxMicrosecondsPerQuarter = 0xFFFFFF;
// The top bit of the header's division selects another time format, which leaves 15 bits.
constexpr int kMaxDivision = 0x7FFF;
constexpr int kMaxBarQuarters = 255;
constexpr std::uint32_t kMaxTick = 0xFFFFFFFF;

bool validTrack(int track) {
    return track >= 1 && track <= 16;
}

void addMeta(MidiTrackWriter& track, std::uint32_t tick, int type, const std::string& bytes) {
    track.bytesEvent(tick, MidiFile::kMeta, type,
                     reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

std::vector<std::uint8_t> ScoreToMidi::write(const std::vector<std::uint8_t>& score) {
    survey(score);
    addTracks();
    play(score);
    return fileBytes();
}

// Where the beats and bars fall, where the score ends and which tracks play.
void ScoreToMidi::survey(const std::vector<std::uint8_t>& score) {
    ScoreReader reader;
    reader.openBytes(score);
    std::vector<std::size_t> barBeats;
    for (ScoreEvent event; reader.readEvent(event);) {
        if (event.type == Beat) {
            beats.push_back(reader.getScorePosition());
        } else if (event.type == Measure) {
            // A bar starts at the beat after its Measure.
            barBeats.push_back(beats.size());
        } else if (namesTrack(event.type) && validTrack(event.d(0))) {
            // Only a mark that the track plays; addTracks replaces it with the track's index in
            // the file.
            midiTrackOf[event.d(0)] = 1;
        }
    }
    endTick = reader.getScorePosition();
    // 1 when the score does not open with a Beat at tick 0: segment 0 is then the stretch before
    // the first beat, and beat i starts segment i + 1.
    firstBeatSegment = beats.empty() || beats.front() > 0 ? 1 : 0;
    for (std::size_t beat : barBeats) {
        const std::size_t start = beat + firstBeatSegment;
        // With the first beat at tick 48 and Measures before beats 0 and 4, bars start at segments
        // 1 and 5. A Measure with no beat after it starts no bar, and two before the same beat
        // start one.
        if (beat < beats.size() && (barStarts.empty() || barStarts.back() != start)) {
            barStarts.push_back(start);
        }
    }
    // With at least as many MIDI ticks a quarter as the longest segment has score ticks, rounding
    // puts no two score ticks on one MIDI tick, unless a limit below lowers the division.
    long long longest = 0;
    for (std::size_t s = 0; s < segmentCount(); ++s) {
        longest = std::max(longest, segmentTicks(s));
    }
    // Fewer ticks a quarter where the score's quarters would run past the file's 32-bit ticks.
    const std::size_t last = segmentCount() - 1;
    // The last segment may run on past its nominal length, so its real length in quarters is added
    // to the count of segments, which gives an upper bound.
    const double quarters = static_cast<double>(segmentCount()) +
                            static_cast<double>(endTick - segmentStart(last)) / segmentTicks(last);
    const long long fitting = static_cast<long long>(kMaxTick / quarters);
    division = static_cast<int>(std::clamp<long long>(
        std::min<long long>(std::max<long long>(longest, kTicksPerQuarter), fitting), 1,
        kMaxDivision));
}

long long ScoreToMidi::segmentStart(std::size_t s) const {
    return s < firstBeatSegment ? 0 : beats[s - firstBeatSegment];
}

// The last segment keeps the length of the one before it.
long long ScoreToMidi::segmentTicks(std::size_t s) const {
    const std::size_t count = segmentCount();
    if (s + 1 < count) {
        return segmentStart(s + 1) - segmentStart(s);
    }
    const long long before = count >= 2 ? segmentStart(count - 1) - segmentStart(count - 2) : 0;
    return before > 0 ? before : kDefaultBeatTicks;
}

// The MIDI tick of a score tick of the segment played now.
std::uint32_t ScoreToMidi::midiTick(long long scoreTick) const {
    const long long length = segmentTicks(segment);
    const long long into = std::max(0LL, scoreTick - segmentStart(segment));
    // Rounded to the nearest tick: in segment 2 with a division of 480, score tick 3 of 7 gives
    // 960 + (1440 + 3) / 7 = 1166. A segment of no length, from two beats at one tick, puts its
    // events at its start.
    const long long tick = static_cast<long long>(segment) * division +
                           (length > 0 ? (into * division + length / 2) / length : 0);
    return static_cast<std::uint32_t>(std::min<long long>(tick, kMaxTick));
}

void ScoreToMidi::addTracks() {
    tracks.emplace_back();
    addMeta(tracks[0], 0, MidiFile::kTrackName, "conductor");
    for (int track = 1; track <= 16; ++track) {
        if (midiTrackOf[track] != 0) {
            // Index 0 is the conductor track, so 0 goes on meaning a track that does not play. If
            // only tracks 2 and 5 play, they get 1 and 2.
            midiTrackOf[track] = tracks.size();
            tracks.emplace_back();
            addMeta(tracks.back(), 0, MidiFile::kTrackName, "track " + std::to_string(track));
        }
    }
}

void ScoreToMidi::play(const std::vector<std::uint8_t>& score) {
    ScoreReader reader;
    reader.openBytes(score);
    // Sets the meter and tempo at tick 0 even when no Beat stands there. A first Beat at tick 0
    // enters segment 0 again, which repeats nothing, since unchanged values are not written.
    enterSegment(0);
    std::size_t beatsRead = 0;
    for (ScoreEvent event; reader.readEvent(event);) {
        if (event.type == Beat) {
            ++beatsRead;
            // The segment changes before the Beat's own tick is worked out, because midiTick
            // measures from the start of the current segment.
            enterSegment(beatsRead - 1 + firstBeatSegment);
        }
        moveTo(midiTick(reader.getScorePosition()));
        playEvent(event);
    }
    moveTo(midiTick(endTick));
    // No later event follows to write a tempo set at the last tick.
    writeTempo();
    endSoundingNotes();
}

void ScoreToMidi::enterSegment(std::size_t s) {
    segment = s;
    moveTo(static_cast<std::uint32_t>(
        std::min<long long>(static_cast<long long>(s) * division, kMaxTick)));
    if (s == 0 && !barStarts.empty() && barStarts.front() > 0) {
        // The beats before the first Measure make a bar of their own.
        timeSignature(static_cast<int>(barStarts.front()));
    }
    if (nextBar < barStarts.size() && barStarts[nextBar] == s) {
        ++nextBar;
        const std::size_t end = nextBar < barStarts.size() ? barStarts[nextBar] : segmentCount();
        // The last bar runs to the last segment.
        timeSignature(static_cast<int>(end - s));
    }
    // The score's tempo is unchanged, but the quarter now spans other ticks: at 20 ms a tick, 24
    // ticks make 480000 microseconds and 12 make 240000.
    setTempo(msPerTick);
}

// A bar of as many quarter notes as it has beats, written where that number changes.
void ScoreToMidi::timeSignature(int quarters) {
    // The count must fit one byte; a longer bar leaves the signature before it in force.
    if (quarters > kMaxBarQuarters || quarters == barQuarters) {
        return;
    }
    barQuarters = quarters;
    addMeta(tracks[0], now, MidiFile::kTimeSignature, {static_cast<char>(quarters), 2, 24, 8});
}

// The quarter note lasts the segment's score ticks at the score's tempo.
void ScoreToMidi::setTempo(float ms) {
    msPerTick = ms;
    const long microseconds =
        std::lround(static_cast<double>(ms) * static_cast<double>(segmentTicks(segment)) * 1000);
    // A segment of no length or a tempo of 0 gives 0 microseconds, raised to 1 so that the quarter
    // passes almost at once.
    tempo = std::clamp(microseconds, 1L, kMaxMicrosecondsPerQuarter);
    tempoTick = now;
}

// Events of a later tick first write the tempo set before them, so that of several changes
// at one tick only the last is written.
void ScoreToMidi::moveTo(std::uint32_t tick) {
    if (tick > now) {
        writeTempo();
        now = tick;
    }
}

void ScoreToMidi::writeTempo() {
    if (tempo == writtenTempo) {
        return;
    }
    writtenTempo = tempo;
    addMeta(
        tracks[0], tempoTick, MidiFile::kTempo,
        {static_cast<char>(tempo >> 16), static_cast<char>(tempo >> 8), static_cast<char>(tempo)});
}

// The header and each track, each track's bytes let go as they go into the file's.
std::vector<std::uint8_t> ScoreToMidi::fileBytes() {
    std::size_t size = 0;
    for (MidiTrackWriter& track : tracks) {
        // Every track ends at the same tick, and before its size is taken for the reservation.
        track.end(now);
        size += track.chunkSize();
    }
    std::vector<std::uint8_t> file =
        MidiFile::headerChunk(1, tracks.size(), static_cast<std::uint16_t>(division));
    file.reserve(file.size() + size);
    for (MidiTrackWriter& track : tracks) {
        track.moveChunkTo(file);
    }
    return file;
}

void ScoreToMidi::playEvent(const ScoreEvent& event) {
    switch (event.type) {
        case TempoSet:
            // Milliseconds a tick, in whole numbers since the division comes before the cast:
            // bytes 18 and 1 give 82 / 4 = 20.
            setTempo(static_cast<float>((event.d(0) + 64 * event.d(1)) / 4));
            break;
        case BeatScale:
            // Bytes 1 and 2 turn 20 ms a tick into 10. A zero in either leaves the tempo alone.
            if (event.d(1) != 0 && event.d(2) != 0) {
                setTempo(static_cast<float>(event.d(1)) * msPerTick /
                         static_cast<float>(event.d(2)));
            }
            break;
        case Reset:
            for (int k = 0; k < 16; ++k) {
                channelMap[k] = k;
            }
            setTempo(1.0f);
            break;
        case ControllerSet:
            // Other modes write nothing. The value sent is the difference of two data bytes, not
            // below 0.
            if (event.d(4) == kControlAtOnce) {
                send(0, 0xB0 | (event.d(3) & 0x0F), event.d(2),
                     std::max(0, event.d(5) - event.d(6)));
            }
            break;
        default:
            // The same test as in survey, so a track that gets here has its own MIDI track, and
            // track - 1 is a valid index.
            if (namesTrack(event.type) && validTrack(event.d(0))) {
                playTrackEvent(event);
            }
            break;
    }
}

void ScoreToMidi::playTrackEvent(const ScoreEvent& event) {
    const int track = event.d(0);
    std::vector<int>& held = heldChords[track - 1];
    switch (event.type) {
        case ChordOn:
        case ChordOff:
            // Both types release the track's previous chord first; a ChordOn then starts its own
            // keys, listed as pairs of key and velocity byte.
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

int ScoreToMidi::velocity(int track, int byte) const {
    // Mode 5 with selector 20 turns a byte of 70 into 90; a mode outside 1 to 5 adds the track
    // number, so track 3 turns 60 into 63.
    const VelocitySource& source = sources[track - 1];
    // The batons are at rest, so their positions add nothing.
    const int added = source.mode >= 1 && source.mode <= 4 ? 0
                      : source.mode == 5                   ? source.selector
                                                           : track;
    // Never 0, because MIDI takes a note-on of velocity 0 as a note-off.
    return std::clamp(added + byte, 1, 127);
}

void ScoreToMidi::noteOn(int track, int key, int byte) {
    const int channel = channelOf(track);
    // A count, not a flag: a key started twice on a channel needs two releases. The mask keeps the
    // index within 128 keys.
    ++sounding[channel][key & 0x7F];
    soundingTrack[channel][key & 0x7F] = midiTrackOf[track];
    send(midiTrackOf[track], 0x90 | channel, key, velocity(track, byte));
}

void ScoreToMidi::noteOff(int track, int key) {
    const int channel = channelOf(track);
    // The count stops at 0, but the note-off is sent even for a key that is not sounding.
    sounding[channel][key & 0x7F] = std::max(0, sounding[channel][key & 0x7F] - 1);
    send(midiTrackOf[track], 0x80 | channel, key, 0);
}

void ScoreToMidi::send(std::size_t midiTrack, int status, int data1, int data2) {
    tracks[midiTrack].channelMessage(now, status, data1, data2);
}

void ScoreToMidi::endSoundingNotes() {
    for (int channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            // One note-off for each start not yet released, written to the track that last started
            // the key.
            for (; sounding[channel][key] > 0; --sounding[channel][key]) {
                send(soundingTrack[channel][key], 0x80 | channel, key, 0);
            }
        }
    }
}
