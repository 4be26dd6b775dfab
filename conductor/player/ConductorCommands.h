#pragma once

#include "shell/KeyRouting.h"

class MidiSender;
class ScorePlayer;

namespace platform {
class Console;
}

// The performer's keys for the score player: choose a score by name, start and stop it, set
// the measure to start from, and switch between the baton and the clock.
class ConductorCommands {
  public:
    ConductorCommands(ScorePlayer& player, MidiSender& batonOut, platform::Console& console);
    ConductorCommands(const ConductorCommands&) = delete;
    ConductorCommands& operator=(const ConductorCommands&) = delete;

    void handleConductorKey(int key);
    void printConductorCommands();

  private:
    static constexpr int kMaxNameLength = 99;

    void readStartMeasure();
    void selectScore();
    void toggleNoBatonMode();
    void startPlaying();

    ScorePlayer& player;
    MidiSender& batonOut;
    platform::Console& console;
    const KeyCommands commands;
};
