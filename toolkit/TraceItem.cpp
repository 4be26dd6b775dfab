/*
 * Formats into a stack buffer; three full 32-bit values make 32 characters at most, within its 48.
 */
#include "toolkit/TraceItem.h"

#include <cstdio>

std::string traceItem(char open, unsigned status, unsigned data1, unsigned data2, char close) {
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%c%x:%u,%u%c", open, status, data1, data2, close);
    return std::string(text, static_cast<std::size_t>(length));
}
