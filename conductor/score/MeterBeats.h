#pragma once

#include <map>
#include <string>
#include <vector>

#include "toolkit/MidiTempoMap.h"

// Where a musician beats a MIDI file, from its time signatures, as conductors beat them: 2/2 in
// halves, 3/4 in quarters, 6/8 in two dotted quarters, 9/8 in three, 12/8 in four (every
// compound meter in its dotted beats, unless one would last more than 2 s, then in its
// eighths: a slow 6/8 in six), 3/8 in one when its bar lasts a second or less and in three
// otherwise; any other meter in the note of its denominator.
//
// A time signature that lasts a single bar while others stand around it is a bar cut short
// (a pickup, the end of a section before a repeat, a cadenza): it is beaten in the unit of
// the meter before it, the first one in that of the meter after it. Bars cut short that follow
// one another make one bar when together they are as long as the meter's bar (the end of a
// section and the upbeat of its repeat). A first bar shorter than the bars after it, or one
// that opens with a beat or more of silence, is a pickup: bar 0, beaten in the piece's unit,
// its beats counted back from the bar line, so that a quarter before 4/4 is beat 4 and a
// pickup of no whole number of beats starts with part of a beat of silence; its silent beats
// are left out. Inside a bar a remainder of half a beat or more is a beat of its own, a
// smaller one belongs to the beat before it; the last bar has a beat wherever one starts.
class MeterBeats {
  public:
    // A day of beats at 120 bpm is 172,800; more only comes from a tempo nobody conducts. Beats
    // stop a little beyond it.
    static constexpr std::size_t kMaxBeats = 1000000;

    struct Options {
        // The beat in quarter notes for every meter; 0: by the rules.
        double beatQuarters = 0;
        // Beats a bar for every meter; 0: by the rules.
        int beatsPerBar = 0;
        // Beats a bar by meter ("6/8"), before everything else.
        std::map<std::string, int> beatsPerMeter;
    };
    struct Beat {
        // MIDI ticks from the start of the file; below 0 for the silence that leads into a
        // pickup.
        double tick;
        bool barStart;
    };
    // How one meter is beaten, as the summary says it.
    struct Choice {
        std::string meter;
        double unitQuarters;
        int beatsPerBar;
    };

    MeterBeats(const MidiTempoMap& tempoMap, const Options& options, double firstNoteTick,
               double endTick);

    const std::vector<Beat>& getBeats() const { return beats; }
    const std::vector<Choice>& getChoices() const { return choices; }
    // The pickup's beats; 0 when the piece starts with a whole bar.
    int getPickupBeats() const { return pickupBeats; }

  private:
    struct Span {
        double start;
        double end;
        int numerator;
        int denominator;
        double barTicks;
        double unit = 0;
        double fullBar = 0;
        bool cutShort = false;
    };
    struct Bar {
        double start;
        double end;
        double unit;
        double fullTicks;
    };

    void readSpans(double endTick);
    void chooseUnits();
    double ruleUnit(const Span& span) const;
    int givenBeats(const Span& span) const;
    static std::string meterName(const Span& span);
    void readBars();
    void addPickup(const Bar& bar, double firstNoteTick);
    void addBar(const Bar& bar, bool last);
    void addChoice(const Span& span);

    const MidiTempoMap& tempoMap;
    const Options& options;
    std::vector<Span> spans;
    std::vector<Bar> bars;
    std::vector<Beat> beats;
    std::vector<Choice> choices;
    int pickupBeats = 0;
};
