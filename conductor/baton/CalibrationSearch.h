#pragma once

class BatonLink;

// At start-up: the calibration file of the current directory, its parent or the data
// directory. False when none was accepted: the baton is then to be asked for the calibration
// it holds itself.
bool searchCalibrationAtStartup(BatonLink& link);

// The calibrate command: the same search over its own list of places, asking the baton nothing.
void searchCalibrationOnCommand(BatonLink& link);
