#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include "conductor/player/ControllerSlots.h"
#include "conductor/player/HeldNotes.h"
#include "conductor/player/SoundingNotes.h"

struct BatonReadings;
struct PlaybackState;
struct ScoreEvent;
class MidiSender;

// What each score event does: notes on sixteen tracks, each mapped to a MIDI channel, with
// velocities that may follow the batons; programs, sustain, pitch bend, tempo and mode
// switches, measures, and the set-up of the controller slots. Tracks are 1 to 16; an event
// that names another track does nothing. It also silences the synthesizer between scores.
class EventActions {
  public:
    EventActions(MidiSender& synthOut, const BatonReadings& readings, PlaybackState& state);

    void executeEvent(const ScoreEvent& event);
    // What the track adds to the velocity of its notes.
    int sourceValue(int track) const;
    void resetHeldNotes();
    // A note-off for every note the score left sounding, then sustain off on every channel.
    void endSoundingNotes();
    // Sustain off on every channel.
    void sustainOffAll();
    // Sustain off and all notes off on every channel.
    void silenceAll();
    // A marker in the recording of the synthesizer output, when it is recorded.
    void mark(const std::string& text);
    ControllerSlots& controllerSlots() { return slots; }
    const ControllerSlots& controllerSlots() const { return slots; }
    // What leads the loudness now; the reference leaves the velocities as they are.
    int loudness() const;
    // Draws the measure line again with a new status after the measure last printed.
    void showStatus(const std::string& status);

  private:
    struct VelocitySource {
        int selector = 0;
        int mode = 0;
    };

    static bool validTrack(int track) { return track >= 1 && track <= HeldNotes::kTracks; }
    int channelOf(int track) const { return channelMap[track - 1]; }
    // Sustain and pitch bend go to the channel below the one of the track's notes.
    int channelBelow(int track) const { return (channelOf(track) - 1) & 0x0F; }
    void clearOnEveryChannel(std::initializer_list<int> controllers);
    void executeTrackEvent(const ScoreEvent& event);
    void executePlayerEvent(const ScoreEvent& event);

    void chordOn(const ScoreEvent& event);
    void chordOff(int track);
    void singleNoteOn(const ScoreEvent& event);
    void tempoSet(const ScoreEvent& event);
    void beatScale(const ScoreEvent& event);
    void reset();
    void controllerSet(const ScoreEvent& event);
    void measure();
    // "measure= N " (nothing before the first measure), then the status and a space if any.
    std::string measureLine(int measure) const;
    // The velocity of a note: the track's source value and the byte, scaled by what leads the
    // loudness, held within 1 to 127.
    int velocity(int track, int velocityByte) const;

    MidiSender& synthOut;
    const BatonReadings& readings;
    PlaybackState& state;
    std::array<int, HeldNotes::kTracks> channelMap{};
    std::array<VelocitySource, HeldNotes::kTracks> velocitySources{};
    HeldNotes heldNotes;
    SoundingNotes soundingNotes;
    ControllerSlots slots;
};
