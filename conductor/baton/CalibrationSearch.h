#pragma once

class BatonLink;

// At start-up: the calibration file of the current directory, its parent or the data
// directory; without one the baton is asked for the calibration it holds itself.
void searchCalibrationAtStartup(BatonLink& link);

// The calibrate command: the same search over its own list of places, asking the baton nothing.
void searchCalibrationOnCommand(BatonLink& link);
