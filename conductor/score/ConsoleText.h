#pragma once

#include <cstdio>

// The player's messages go out at once, as each one is complete, so that they are seen while
// the main loop runs on.
inline void printText(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
