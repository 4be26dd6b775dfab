#pragma once

#include <string>

#include "conductor/score/MidiToScore.h"

// How a MIDI file is to become a score, as the performer says it on a command line (scorec,
// conductor, kovex conduct): each setter takes an option's value into the options, and
// returns what is wrong with it, or nothing.
class ConversionChoice {
  public:
    static constexpr const char* kUsage =
        "[--beat QUARTERS] [--beats-per-bar N|METER=N,...] [--beats FILE] [--tick-ms N]";

    // --beat QUARTERS: the beat's length in quarter notes, for every meter.
    static std::string setBeat(const std::string& value, MidiToScore::Options& options);
    // --beats-per-bar N for every meter, or METER=N,... (6/8=6,3/8=1) for the meters named.
    static std::string setBeatsPerBar(const std::string& value, MidiToScore::Options& options);
    // --beats FILE: the beats and bars from a list.
    static std::string setBeatList(const std::string& path, MidiToScore::Options& options);
    // --tick-ms N: whole milliseconds a score tick.
    static std::string setTickMs(const std::string& value, MidiToScore::Options& options);
};
