/*
 * Defines portVariant with both flags off and its input-open error text.
 */
#include "toolkit/PortVariant.h"

const PortVariant portVariant{false, false, "Could not open MIDI input device: "};
