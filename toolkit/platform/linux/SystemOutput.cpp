#include "toolkit/platform/linux/SystemOutput.h"

namespace platform {

SystemOutput::SystemOutput(std::unique_ptr<RtMidiOut> port) : port(std::move(port)) {
    this->port->setErrorCallback(&SystemOutput::failed, this);
}

void SystemOutput::failed(RtMidiError::Type type, const std::string&, void* self) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        static_cast<SystemOutput*>(self)->refused = true;
    }
}

bool SystemOutput::write(const std::uint8_t* bytes, std::size_t count) {
    refused = false;
    port->sendMessage(bytes, count);
    return !refused;
}

}  // namespace platform
