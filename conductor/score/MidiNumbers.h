#pragma once

// Controller numbers the player sends to the synthesizer.
constexpr int kSustain = 64;
constexpr int kAllNotesOff = 123;
