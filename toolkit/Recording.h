#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/MidiFile.h"

// A performance as a recording holds it: every note, and what the conductor's markers say about
// the beats that were led (`beat N`, `measure M`, `strike V`, `upbeat` for a preparatory strike,
// and the score's file name at each score start). Times are milliseconds from the start of the
// recording.
class Recording {
  public:
    struct Note {
        double startMs;
        double endMs;
        int channel;
        int key;
        int velocity;
    };
    struct Beat {
        double ms;
        int number;
        int measure;                // 0 before the score's first measure marker
        std::optional<int> strike;  // the stick-1 strike that released it
    };
    // One score from its start marker to the next: its beats in the order they fell.
    struct Score {
        std::string name;
        std::vector<Beat> beats;
    };
    struct Mark {
        double ms;
        int value;
    };

    // False with a message (not a MIDI file, truncated, a broken event) when the bytes cannot
    // be read; the object is then empty.
    bool read(const std::vector<std::uint8_t>& bytes);
    const std::string& getError() const { return error; }

    const std::vector<Note>& getNotes() const { return notes; }
    const std::vector<Score>& getScores() const { return scores; }
    // The bar lines: each measure's number at its first beat; a measure that no beat followed
    // was not led and has none.
    const std::vector<Mark>& getMeasures() const { return measures; }
    const std::vector<Mark>& getStrikes() const { return strikes; }
    // Whether the recording carries any of the conductor's markers (one of rillando's has none).
    bool hasMarkers() const { return markerCount > 0; }
    int beatCount() const;
    // When the recording was made, as the file says it; empty when it does not.
    const std::string& getDate() const { return date; }
    double getDurationMs() const { return durationMs; }

  private:
    struct TimedText {
        double ms;
        std::string text;
    };

    // What sounds on a channel: the notes by key, oldest first, and those whose key was let go
    // while the sustain pedal held them.
    struct Channel {
        std::array<std::vector<std::size_t>, 128> keys;
        std::vector<std::size_t> pedalHeld;
        bool pedalDown = false;
    };
    using Sounding = std::array<Channel, 16>;

    void addChannelEvent(const MidiFile::Event& event, double ms, Sounding& sounding);
    void addController(int controller, int value, double ms, Channel& channel);
    // The key of the note is let go: the note ends, unless the pedal holds it.
    void release(std::size_t note, double ms, Channel& channel);
    void endPedalHeld(double ms, Channel& channel);
    void addMarker(const TimedText& marker);
    Score& currentScore();

    std::vector<Note> notes;
    std::vector<Score> scores;
    std::vector<Mark> measures;
    std::vector<Mark> strikes;
    int markerCount = 0;
    int currentMeasure = 0;
    bool downbeatPending = false;
    std::optional<int> pendingStrike;
    std::string date;
    double durationMs = 0;
    std::string error;
};
