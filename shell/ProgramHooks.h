#pragma once

#include <optional>

// The six points at which the shell hands over to the program. Each program's main.cpp
// defines them.

// The shell's description key.
void describeProgram();
// Once, after the start-up and the first menu.
void startProgram();
// Once in every pass of the main loop, after currentTime is refreshed.
void runProgramPass();
// Before the main loop sleeps: the time after which runProgramPass next has work by the clock
// alone, or none while only input can give it any.
std::optional<int> programDueTime();
// Every key that is neither a shell command nor a loop key.
void handleProgramKey(int key);
// Once, after the quit key and before the closing line.
void stopProgram();
