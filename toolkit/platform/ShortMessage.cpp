/*
 * Derives a message's length from its status byte, by the upper four bits for channel messages and
 * case by case for system ones.
 */
#include "toolkit/platform/ShortMessage.h"

namespace platform {

int dataByteCount(std::uint8_t status) {
    if (status < 0x80 || status == 0xF0 || status == 0xF7) {
        return -1;
    }
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

}  // namespace platform
