// A stream device delivers whatever its other end writes. Every message the parser makes of it
// must be one a MIDI port can take: a status byte and the data bytes that status calls for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "toolkit/platform/MidiByteParser.h"
#include "toolkit/platform/ShortMessage.h"

namespace {

void checkMessage(std::uint32_t message, std::uint8_t lastByte) {
    const auto status = static_cast<std::uint8_t>(message);
    const int count = platform::dataByteCount(status);
    const std::uint32_t data = message >> 8;
    const bool wellFormed = status >= 0x80 && status != 0xF0 && status != 0xF7 && count >= 0 &&
                            (data >> (8 * count)) == 0 && (data & 0x808080) == 0;
    // A message ends with the byte just read: a real-time byte comes out at once and alone.
    const bool inStep = wellFormed && platform::messageByte(message, count) == lastByte;
    if (!inStep) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MidiByteParser parser;
    for (std::size_t i = 0; i < size; ++i) {
        if (const auto message = parser.push(data[i])) {
            checkMessage(*message, data[i]);
        }
    }
    return 0;
}
