/*
 * Sends messages through RtMidi and turns errors reported to its callback into a false result;
 * warnings do not count.
 */
#include "toolkit/platform/linux/AlsaOutput.h"

namespace platform {

AlsaOutput::AlsaOutput(std::unique_ptr<RtMidiOut> port) : port(std::move(port)) {
    this->port->setErrorCallback(&AlsaOutput::failed, this);
}

void AlsaOutput::failed(RtMidiError::Type type, const std::string&, void* self) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        static_cast<AlsaOutput*>(self)->refused = true;
    }
}

bool AlsaOutput::write(const std::uint8_t* bytes, std::size_t count) {
    // Cleared first, so an earlier error cannot fail this write.
    refused = false;
    port->sendMessage(bytes, count);
    return !refused;
}

}  // namespace platform
