#pragma once

#include "toolkit/MidiSender.h"

// Position reporting switched on the baton by the message 160, 17, 127 (on) or 160, 17, 0 (off)
// alone: without the prefix message of the link's own reporting operations, and without
// changing what the link believes about reporting.
inline void sendBareReporting(MidiSender& batonOut, bool on) {
    batonOut.send(0xA0, 17, on ? 127 : 0, 0);
}
