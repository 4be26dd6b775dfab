#pragma once

// 0, or 128 plus the number of the signal that ended the program, as shells report it.
int shellExitStatus();

// Ends the program at once, through exit, so that the global ports still reset their devices
// and the terminal is restored. For a signal that came while the program waited for an answer.
[[noreturn]] void endInterruptedProgram();
