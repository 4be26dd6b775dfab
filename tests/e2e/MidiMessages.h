#pragma once

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "toolkit/platform/ShortMessage.h"

namespace platform {

// Failures show a message as its bytes in hexadecimal, status first.
void PrintTo(const ShortMessage& message, std::ostream* os);

}  // namespace platform

namespace e2e {

using MidiMessage = platform::ShortMessage;

// The short messages of a byte stream a program wrote to an output device.
std::vector<MidiMessage> messagesOf(const std::vector<std::uint8_t>& bytes);
// The notes (channel, key) that a note-on started and nothing has ended since.
std::vector<std::pair<int, int>> soundingNotes(const std::vector<MidiMessage>& messages);

}  // namespace e2e
