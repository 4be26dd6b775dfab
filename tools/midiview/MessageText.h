#pragma once

#include <optional>
#include <string>

#include "toolkit/MidiFile.h"
#include "toolkit/platform/ShortMessage.h"

// How the black keys are named: as sharps (C#), in C and the sharp keys, or as flats (Db) in
// the flat keys, as the key signature in force writes them.
enum class Spelling { Sharps, Flats };

// One MIDI short message as a line a newcomer can read:
// "ch  1  note on   C4  vel 100  ##########".
std::string messageText(const platform::ShortMessage& message,
                        Spelling spelling = Spelling::Sharps);

// One event of a MIDI file likewise: a channel message as above, a meta event by what it
// says ("tempo 120.00 bpm", "time signature 3/4", "marker beat 1"), a SysEx by its size.
std::string eventText(const MidiFile& file, const MidiFile::Event& event, Spelling spelling);

// The spelling a key signature puts in force from its time on; empty for any other event.
std::optional<Spelling> spellingSet(const MidiFile& file, const MidiFile::Event& event);
