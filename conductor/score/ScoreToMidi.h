#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "conductor/score/ScoreEvent.h"
#include "toolkit/MidiTrackWriter.h"

// What a score plays in no-baton mode at its written tempo, as the bytes of a format 1 MIDI
// file: a first track with the tempo, the time signatures and the controller changes that
// belong to no track, then a track for each score track, in track order.
//
// Each beat of the score is a quarter note of the file, lasting as long as the beat does: a
// tempo event stands wherever a beat's length or the score's tempo changes, so each Measure is
// a bar of as many quarters as it has beats, its time signature at its first beat, and every
// event sounds where the score has it. The time before the first beat, when there is any, is a
// quarter of its own; after the last beat the quarters keep that beat's length. Velocities,
// channels, sustain and pitch bend follow the player's rules, with the batons at rest; notes
// still sounding at the end stop at the score's last event, where the file ends.
//
// The score is read twice, for its beats and then for its events, and the tracks are written
// as MIDI bytes as they come, so a note takes about the few bytes the file has of it.
class ScoreToMidi {
  public:
    // MIDI ticks a quarter note, unless a beat has more score ticks.
    static constexpr int kTicksPerQuarter = 960;
    // A beat's score ticks where the score has no two beats to measure one.
    static constexpr int kDefaultBeatTicks = 48;

    // One score per writer.
    std::vector<std::uint8_t> write(const std::vector<std::uint8_t>& score);

  private:
    struct VelocitySource {
        int selector = 0;
        int mode = 0;
    };

    void survey(const std::vector<std::uint8_t>& score);
    void addTracks();
    void play(const std::vector<std::uint8_t>& score);
    std::vector<std::uint8_t> fileBytes();

    // Segments are the stretches from one beat to the next, the time before the first beat
    // included when there is any; a segment is one quarter note of the file.
    std::size_t segmentCount() const { return beats.size() + firstBeatSegment; }
    long long segmentStart(std::size_t segment) const;
    long long segmentTicks(std::size_t segment) const;
    std::uint32_t midiTick(long long scoreTick) const;
    void enterSegment(std::size_t segment);
    void timeSignature(int quarters);
    void setTempo(float msPerTick);
    void moveTo(std::uint32_t tick);
    void writeTempo();

    void playEvent(const ScoreEvent& event);
    void playTrackEvent(const ScoreEvent& event);
    void noteOn(int track, int key, int velocity);
    void noteOff(int track, int key);
    void send(std::size_t midiTrack, int status, int data1, int data2);
    void endSoundingNotes();
    int velocity(int track, int byte) const;
    int channelOf(int track) const { return channelMap[track - 1] & 0x0F; }
    int channelBelow(int track) const { return (channelOf(track) - 1) & 0x0F; }

    // From the first reading: the score tick of each beat, the segment each bar starts at,
    // the score's end, the tracks that play.
    std::vector<long long> beats;
    std::vector<std::size_t> barStarts;
    std::size_t firstBeatSegment = 0;
    long long endTick = 0;
    int division = kTicksPerQuarter;
    // MIDI track of each score track, 0 for a track that plays nothing.
    std::array<std::size_t, 17> midiTrackOf{};
    std::vector<MidiTrackWriter> tracks;

    // While playing.
    std::size_t segment = 0;
    std::size_t nextBar = 0;
    int barQuarters = 0;
    std::uint32_t now = 0;
    float msPerTick = 1.0f;
    long tempo = 0;
    std::uint32_t tempoTick = 0;
    long writtenTempo = 0;
    std::array<int, 16> channelMap{};
    std::array<VelocitySource, 16> sources{};
    std::array<std::vector<int>, 16> heldChords{};
    // Notes sounding per channel and key, with the MIDI track that started the last one.
    int sounding[16][128] = {};
    std::size_t soundingTrack[16][128] = {};
};
