#pragma once

#include "bench/Measurements.h"
#include "bench/ResultTable.h"

// Each figure runs the real programs afresh and adds its rows to the table.
namespace figures {

void keyToSweep(const measure::Setup& setup, ResultTable& table);
void sweepTiming(const measure::Setup& setup, ResultTable& table);
void rillandoIdle(const measure::Setup& setup, ResultTable& table);
void rillandoPlaying(const measure::Setup& setup, ResultTable& table);
void rillandoBursts(const measure::Setup& setup, ResultTable& table);

void strikeToSound(const measure::Setup& setup, ResultTable& table);
void strikeToSoundWithOsc(const measure::Setup& setup, ResultTable& table);
void chordAndOffBeat(const measure::Setup& setup, ResultTable& table);
void conductedTempo(const measure::Setup& setup, ResultTable& table);
void conductorIdle(const measure::Setup& setup, ResultTable& table);
void conductorPlaying(const measure::Setup& setup, ResultTable& table);
void conductorBursts(const measure::Setup& setup, ResultTable& table);
// Strike to sound with the live view served to five reading clients and one that never reads,
// beside the same take without the view.
void strikeToSoundWithView(const measure::Setup& setup, ResultTable& table);

void linkAndClock(const measure::Setup& setup, ResultTable& table);

void scorecConversion(const measure::Setup& setup, ResultTable& table);
// In this process: the performances' scores against their beat lists, and their inner timing.
void scoresAsCounted(const measure::Setup& setup, ResultTable& table);

// In this process: the player itself, in the default baton mode and in follow mode.
void followBesideDefault(const measure::Setup& setup, ResultTable& table);
// The same on recorded piano performances, struck at the pianists' beats.
void followOnPerformances(const measure::Setup& setup, ResultTable& table);
// In this process: m and z, a preparatory beat, and the tempo map of a take read back.
void rehearsal(const measure::Setup& setup, ResultTable& table);

}  // namespace figures
