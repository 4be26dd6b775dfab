#pragma once

class MidiHistoryPort;

// The two roles the dialogs name; the blank and the colon are where the texts have them.
constexpr const char* kSynthInputRole = " for Synthesizer communication";
constexpr const char* kSynthOutputRole = "for synthesizer communication:";

// The port dialogs of the synth interface. The synthesizer input is stopped while one runs, so
// nothing played during the choice is queued to sound afterwards. With fewer than two devices
// of the direction there is nothing to choose: device 0, without a word.
int chooseMidiInputPort(MidiHistoryPort& synthPort, const char* role);
int chooseMidiOutputPort(MidiHistoryPort& synthPort, const char* role);

// The synthesizer output, then its input, chosen and opened; then the input started.
void runStartup(MidiHistoryPort& synthPort);
