#pragma once

#include <vector>

class ScoreReader;

// What a picture of a score needs before it plays: its bars, where its beats fall at the written
// tempo, and its notes placed in beats. Beats count the score's Beat events from 0, as the
// player counts the beats of the file it has open.
class ScoreOutline {
  public:
    struct Note {
        // The beat it starts on, with the fraction of the beat; before the first Beat event it
        // is negative, measured by the first beat's length.
        double beat = 0;
        double beats = 0;
        int key = 0;
        int track = 0;
    };

    // Reads the reader's score from where it stands to its end.
    void read(ScoreReader& reader);

    // The Measure events of the score.
    int bars() const { return measures; }
    int beatCount() const { return static_cast<int>(beatMs.size()); }
    // Milliseconds from beat `number` to the next at the written tempo; 0 past the last.
    double writtenMsPerBeat(int number) const;
    const std::vector<Note>& notes() const { return noteList; }

  private:
    // A note in ticks: sounding until its end is read.
    struct Span {
        int key;
        int track;
        long long start;
        long long end;
    };

    void noteOn(int track, int key, long long tick);
    void noteOff(int track, int key, long long tick);
    // The beat a tick falls in, with its fraction.
    double beatAt(long long tick) const;

    int measures = 0;
    // Each Beat event's tick and its time at the written tempo.
    std::vector<long long> beatTicks;
    std::vector<double> beatMs;
    std::vector<Span> sounding;
    // Kept in ticks until every beat is known, then placed in beats.
    std::vector<Span> ended;
    std::vector<Note> noteList;
};
