/*
 * Defines portVariant with both flags on and an "Error:" text.
 */
#include "toolkit/PortVariant.h"

const PortVariant portVariant{true, true, "Error: could not open MIDI input device: "};
