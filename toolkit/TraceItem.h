#pragma once

#include <string>

// One compact trace item: the opening bracket, the status byte in lower-case hexadecimal, ":",
// the two data bytes in decimal separated by ",", and the closing bracket, as in "(90:60,100)".
// Built without touching any stream's number base, and short enough to need no allocation.
std::string traceItem(char open, unsigned status, unsigned data1, unsigned data2, char close);
