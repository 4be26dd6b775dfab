#pragma once

#include <string>

#include "toolkit/platform/ShortMessage.h"

// One MIDI short message as a line a newcomer can read:
// "ch  1  note on   C4  vel 100  ##########".
std::string messageText(const platform::ShortMessage& message);
