#pragma once

#include <string>

#include "toolkit/MidiFile.h"
#include "toolkit/platform/ShortMessage.h"

// One MIDI short message as a line a newcomer can read:
// "ch  1  note on   C4  vel 100  ##########".
std::string messageText(const platform::ShortMessage& message);

// One event of a MIDI file likewise: a channel message as above, a meta event by what it
// says ("tempo 120.00 bpm", "time signature 3/4", "marker beat 1"), a SysEx by its size.
std::string eventText(const MidiFile& file, const MidiFile::Event& event);
