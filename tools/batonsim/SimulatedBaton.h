#pragma once

#include <cstdint>

#include "toolkit/platform/MidiOutputSink.h"
#include "toolkit/platform/ShortMessage.h"
#include "tools/batonsim/Periodic.h"

// The instrument's side of the Radio Baton protocol: answers the computer's commands, keeps a
// calibration and sixteen buf registers, and reports its sticks, dials and switches.
class SimulatedBaton {
  public:
    static constexpr int kCalibrationEntries = 22;
    static constexpr int kBufRegisters = 16;
    // The switch codes the computer takes for its silence and next-score switches.
    static constexpr int kSilenceSwitch = 0;
    static constexpr int kNextScoreSwitch = 1;

    struct Stick {
        int x = 64;
        int y = 64;
        int z = 0;
    };

    // A message that finds the cable full, or nobody at its other end, is lost, as on a cable.
    SimulatedBaton(platform::MidiOutputSink& out, int reportIntervalMs);

    // Stick 1 strikes by itself every intervalMs, where it stands, from nowMs on.
    void beatSteadily(int intervalMs, int value, std::int64_t nowMs);

    // One message from the computer.
    void receive(const platform::ShortMessage& message);
    // Sends the position reports and steady beats that are due by now (milliseconds on a
    // steady clock).
    void tick(std::int64_t nowMs);
    // Milliseconds from now until tick has something to do, at most maxWaitMs.
    int msUntilDue(std::int64_t nowMs, int maxWaitMs) const;

    void strike(int stick, int value, int x, int y);
    void strikeAtRest(int stick, int value);
    void turnDial(int dial, int value);
    void pressSwitch(int code);
    void moveStick(int stick, int x, int y, int z);
    // Moves one stick along one axis: 0 x, 1 y, 2 z.
    void moveStickAxis(int stick, int axis, int value);
    void setBufRegister(int reg, int value);

  private:
    void answerCommand(int command, int value);
    void sendCalibration();
    void sendBufRegister(int reg);
    void storeCalibrationPart(const platform::ShortMessage& message);
    void sendPositions();
    void report(int kind, int value);
    void send(const platform::ShortMessage& message);

    platform::MidiOutputSink& out;
    Periodic reports;
    Periodic beats;
    int beatValue = 0;
    std::int64_t lastTickMs = 0;
    Stick sticks[2];
    std::int16_t calibration[kCalibrationEntries];
    std::int16_t bufRegisters[kBufRegisters];
};
