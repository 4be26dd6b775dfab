#pragma once

#include <cstdint>
#include <string>

// One MIDI short message (packed status first in the lowest byte) as a line a newcomer can read:
// "ch  1  note on   C4  vel 100  ##########".
std::string messageText(std::uint32_t message);
