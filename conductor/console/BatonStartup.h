#pragma once

// The baton interface's start-up: the ports from midi.def, else from five dialogs; the
// calibration from calib.def, else from the baton itself; both inputs started, the other
// computer's first; position reporting on.
void runStartup();
