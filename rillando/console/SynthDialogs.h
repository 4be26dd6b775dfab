#pragma once

// The port dialogs of the synth interface. The synthesizer input is stopped while one runs, so
// nothing played during the choice is queued to sound afterwards. With fewer than two devices
// of the direction there is nothing to choose: device 0, without a word.
int chooseMidiInputPort(const char* role);
int chooseMidiOutputPort(const char* role);

// The synthesizer output, then its input, chosen and opened; then the input started.
void runStartup();
