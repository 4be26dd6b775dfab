/*
 * Carries out score events: those that name a track become MIDI messages or change that track's
 * channel and velocity source, the rest change the shared playback state or the controller slots.
 * Chords are remembered by track and single notes by channel and key, so that whatever still
 * sounds can be ended later. A note's velocity is worked out as it is sent, from the written byte,
 * the track's source and the loudness that leads at that moment.
 */
#include "conductor/player/EventActions.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "conductor/baton/BatonReadings.h"
#include "conductor/player/PlaybackState.h"
#include "conductor/score/ScoreEvent.h"
#include "toolkit/MidiSender.h"

namespace {

constexpr int kChannels = 16;
constexpr int kSustain = 64;
constexpr int kSustainOn = 127;
constexpr int kAllNotesOff = 123;
// A ControllerSet of this kind sends one controller at once and changes no slot.
constexpr int kImmediateController = 5;

enum VelocityMode { FromX = 1, FromY = 2, FromZ = 3, NoOffset = 4, FromSelector = 5 };

}  // namespace

EventActions::EventActions(MidiSender& synthOut, const BatonReadings& readings,
                           PlaybackState& state)
    : synthOut(synthOut), readings(readings), state(state), slots(synthOut, readings) {}

// Clears the records without passing them the synthesizer; endSoundingNotes is the one to call
// when notes must be ended there.
void EventActions::resetHeldNotes() {
    heldNotes.resetHeldNotes();
    soundingNotes.forget();
}

// Ends chords and single notes from their separate records, then lifts the sustain pedal, without
// which notes already released could ring on.
void EventActions::endSoundingNotes() {
    for (int track = 1; track <= HeldNotes::kTracks; ++track) {
        heldNotes.release(track, synthOut, channelOf(track));
    }
    soundingNotes.endAll(synthOut);
    sustainOffAll();
}

void EventActions::sustainOffAll() {
    clearOnEveryChannel({kSustain});
}

// Sustain goes off before All Notes Off on each channel, because a synthesizer may keep notes
// sounding under a held pedal even after that message.
void EventActions::silenceAll() {
    clearOnEveryChannel({kSustain, kAllNotesOff});
}

// Channel 15 first, then 0 to 14.
void EventActions::clearOnEveryChannel(std::initializer_list<int> controllers) {
    for (int i = 0; i < kChannels; ++i) {
        for (int controller : controllers) {
            synthOut.controlChange((i + 15) % kChannels, controller, 0);
        }
    }
}

void EventActions::executeEvent(const ScoreEvent& event) {
    // The track handlers index their tables with track - 1 and check nothing themselves, so an
    // event whose track is out of range is dropped here.
    if (!namesTrack(event.type)) {
        executePlayerEvent(event);
    } else if (validTrack(event.d(0))) {
        executeTrackEvent(event);
    }
}

void EventActions::executeTrackEvent(const ScoreEvent& event) {
    int track = event.d(0);
    switch (event.type) {
        case ChordOn:
            chordOn(event);
            break;
        case ChordOff:
            chordOff(track);
            break;
        case ProgramSet:
            synthOut.programChange(channelOf(track), event.d(1));
            break;
        case ChannelSet:
            channelMap[track - 1] = event.d(1);
            break;
        case SustainOff:
            synthOut.controlChange(channelBelow(track), kSustain, 0);
            break;
        case SustainOn:
            synthOut.controlChange(channelBelow(track), kSustain, kSustainOn);
            break;
        case VelocitySourceSet:
            velocitySources[track - 1] = {event.d(1), event.d(2)};
            break;
        case SingleNoteOn:
            singleNoteOn(event);
            break;
        case SingleNoteOff:
            // In MIDI a note-on with velocity 0 ends the note.
            synthOut.noteOn(channelOf(track), event.d(1), 0);
            soundingNotes.off(channelOf(track), event.d(1));
            break;
        case PitchBendSet:
            // d1 is the low part and goes out first.
            synthOut.pitchBend(channelBelow(track), event.d(2), event.d(1));
            break;
    }
}

void EventActions::executePlayerEvent(const ScoreEvent& event) {
    switch (event.type) {
        case TempoSet:
            tempoSet(event);
            break;
        case HeightTempoToggle:
            // Height tempo follows the new clock mode, so the two go on and off together. If
            // ClockToggle had already turned the clock on, this event turns it off and height
            // tempo stays off.
            state.clockMode = !state.clockMode;
            state.heightTempo = state.clockMode;
            break;
        case BeatScale:
            beatScale(event);
            break;
        case Reset:
            reset();
            break;
        case ClockToggle:
            state.clockMode = !state.clockMode;
            state.heightTempo = false;
            break;
        case ControllerSet:
            controllerSet(event);
            break;
        case Measure:
            measure();
            break;
        case Hold:
            state.holdPending = true;
            break;
        case DynamicsSet:
            state.dynamics = event.d(0);
            break;
        default:
            break;
    }
}

// Gives the amount added to the written velocity byte. A mode outside the list adds the track
// number itself: track 3 with a byte of 60 makes 63.
int EventActions::sourceValue(int track) const {
    if (!validTrack(track)) {
        return 0;
    }
    const VelocitySource& source = velocitySources[track - 1];
    switch (source.mode) {
        case FromX:
        case FromY:
        case FromZ:
            // Selector 1 is stick 1; any other selector is stick 2.
            return readings.position(source.selector,
                                     static_cast<BatonReadings::Axis>(source.mode - FromX));
        case NoOffset:
            return 0;
        case FromSelector:
            return source.selector;
        default:
            return track;
    }
}

// The source is added before scaling, so the leader scales the whole sum: 80 led by 32 becomes 40,
// and 100 led by 127 comes to 198 and is cut to 127. The lower limit is 1, as a velocity of 0
// would end the note instead of starting it.
int EventActions::velocity(int track, int velocityByte) const {
    const int written = sourceValue(track) + velocityByte;
    const int leader = loudness();
    if (leader == PlaybackState::kReferenceLoudness) {
        return std::clamp(written, 1, 127);
    }
    // The velocity scales in proportion to the leader: 32 halves it, 127 nearly doubles it.
    const long scaled =
        std::lround(static_cast<double>(written) * leader / PlaybackState::kReferenceLoudness);
    return static_cast<int>(std::clamp(scaled, 1L, 127L));
}

// An unlisted dynamics value returns the reference, which leaves velocities unscaled.
int EventActions::loudness() const {
    switch (state.dynamics) {
        case FromStrike:
            return state.strikeLoudness;
        case FromHeight:
            return readings.y2;
        case FromDial:
            return readings.dials[0];
        default:
            return PlaybackState::kReferenceLoudness;
    }
}

void EventActions::chordOn(const ScoreEvent& event) {
    int track = event.d(0);
    int channel = channelOf(track);
    // A track holds one chord at a time, so the chord before ends first.
    heldNotes.release(track, synthOut, channel);
    // Key and velocity pairs follow the track number: a dataCount of 5 gives two notes, with keys
    // at 1 and 3.
    for (int keyIndex = 1; keyIndex < event.dataCount; keyIndex += 2) {
        int key = event.d(keyIndex);
        synthOut.noteOn(channel, key, velocity(track, event.d(keyIndex + 1)));
        heldNotes.hold(track, key);
    }
}

void EventActions::chordOff(int track) {
    heldNotes.release(track, synthOut, channelOf(track));
}

void EventActions::singleNoteOn(const ScoreEvent& event) {
    int track = event.d(0);
    synthOut.noteOn(channelOf(track), event.d(1), velocity(track, event.d(2)));
    soundingNotes.on(channelOf(track), event.d(1));
}

void EventActions::tempoSet(const ScoreEvent& event) {
    // The division is between integers and drops the fraction: bytes 50 and 7 make 498, and a
    // tempo of 124.
    state.tempo = static_cast<float>((event.d(0) + 64 * event.d(1)) / 4);
    state.baseTempo = state.tempo;
    state.firstBeat = true;
}

// A zero byte would make the factor, or its inverse at the next beat, meaningless.
void EventActions::beatScale(const ScoreEvent& event) {
    int numerator = event.d(1);
    int denominator = event.d(2);
    if (numerator == 0 || denominator == 0) {
        return;
    }
    // Scales the current tempo, so 3 over 2 turns 120 into 180 and a second scale before the first
    // is undone would build on 180. The base tempo stays as it was.
    state.tempo = static_cast<float>(numerator) * state.tempo / static_cast<float>(denominator);
    state.beatScaleNumerator = numerator;
    state.beatScaleDenominator = denominator;
    state.beatScalePending = true;
}

// Track 1 goes back to channel 0, track 2 to channel 1 and so on; velocity sources and controller
// slots keep their settings.
void EventActions::reset() {
    for (int k = 0; k < HeldNotes::kTracks; ++k) {
        channelMap[k] = k;
    }
    state.resetTempo();
}

void EventActions::controllerSet(const ScoreEvent& event) {
    if (event.d(4) == kImmediateController) {
        // An offset larger than the value sends 0, never a negative number.
        synthOut.controlChange(event.d(3), event.d(2), std::max(event.d(5) - event.d(6), 0));
        return;
    }
    // The final 0 has no effect, since set keeps the slot's own last value.
    slots.set(event.d(1), {event.d(2), event.d(3), event.d(4), event.d(5), event.d(6), 0});
}

void EventActions::mark(const std::string& text) {
    synthOut.mark(text);
}

std::string EventActions::measureLine(int measure) const {
    const std::string line = measure > 0 ? "measure= " + std::to_string(measure) + " " : "";
    return state.status.empty() ? line : line + state.status + " ";
}

void EventActions::showStatus(const std::string& status) {
    // The measure on screen is one less than state.measure, which measure() raises after printing.
    // The old length has to be taken before the status changes, because a carriage return alone
    // erases nothing.
    const std::size_t shown = measureLine(state.measure - 1).size();
    state.status = status;
    std::string line = measureLine(state.measure - 1);
    // Blanks over what a longer line left.
    line.resize(std::max(line.size(), shown), ' ');
    std::cout << line << "\r" << std::flush;
}

void EventActions::measure() {
    std::cout << measureLine(state.measure) << "\r" << std::flush;
    mark("measure " + std::to_string(state.measure));
    ++state.measure;
    // With a start measure of 5, announcing measure 5 raises the count to 6 and ends the fast
    // forward, so the events after that bar line are the first at normal pace.
    if (state.measure > state.startMeasure) {
        state.fastForward = false;
    }
}
