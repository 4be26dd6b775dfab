#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "conductor/score/ScoreEvent.h"
#include "toolkit/MidiFile.h"

// What a score plays in no-baton mode at its written tempo, as a format 1 MIDI file: a first
// track with the tempo, the time signatures and the controller changes that belong to no
// track, then a track for each score track, in track order. A MIDI tick is a score tick; a
// quarter note is the first beat's ticks, so each Measure shows as a bar of its beats in
// quarters. Velocities, channels, sustain and pitch bend follow the player's rules, with the
// batons at rest; notes still sounding at the end stop there.
class ScoreToMidi {
  public:
    static constexpr int kDefaultTicksPerBeat = 48;

    // One score per renderer.
    MidiFile render(const std::vector<std::uint8_t>& score);

  private:
    struct Event : ScoreEvent {
        long long tick = 0;
    };
    struct VelocitySource {
        int selector = 0;
        int mode = 0;
    };

    static std::vector<Event> readEvents(const std::vector<std::uint8_t>& score);
    static int ticksPerBeat(const std::vector<Event>& events);
    void addTracks(const std::vector<Event>& events);
    void play(const std::vector<Event>& events, std::size_t index);
    void playTrackEvent(const Event& event);
    void writeTempo();
    void timeSignatureAt(const std::vector<Event>& events, std::size_t measure);
    void noteOn(int track, int key, int velocity);
    void noteOff(int track, int key);
    void send(std::size_t midiTrack, int status, int data1, int data2);
    void endSoundingNotes();
    int velocity(int track, int byte) const;
    int channelOf(int track) const { return channelMap[track - 1] & 0x0F; }
    int channelBelow(int track) const { return (channelOf(track) - 1) & 0x0F; }

    MidiFile file;
    long long now = 0;
    int division = kDefaultTicksPerBeat;
    float tempo = 1.0f;
    long long tempoTick = 0;
    bool written = false;
    float writtenTempo = 0;
    int beatsPerBar = 0;
    std::array<int, 16> channelMap{};
    std::array<VelocitySource, 16> sources{};
    std::array<std::vector<int>, 16> heldChords{};
    // MIDI track of each score track, 0 for a track that plays nothing.
    std::array<std::size_t, 17> midiTrackOf{};
    // Notes sounding per channel and key, with the MIDI track that started the last one.
    int sounding[16][128] = {};
    std::size_t soundingTrack[16][128] = {};
};
