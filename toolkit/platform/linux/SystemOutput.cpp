#include "toolkit/platform/linux/SystemOutput.h"

#include <chrono>
#include <thread>

namespace platform {

SystemOutput::SystemOutput(std::unique_ptr<RtMidiOut> port) : port(std::move(port)) {
    this->port->setErrorCallback(&SystemOutput::failed, this);
}

void SystemOutput::failed(RtMidiError::Type type, const std::string&, void* self) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        static_cast<SystemOutput*>(self)->refused = true;
    }
}

// RtMidi's JACK port hands its messages to the server's next process cycle, and closing the
// port waits for a cycle to pass, but that may be one that took the port's messages just before
// the last ones were written: those then never leave (seen on a loaded machine as the notes
// that the closing reset ended sounding on). No single cycle's work lasts this long, so after
// it a cycle has taken everything.
SystemOutput::~SystemOutput() {
    if (port->getCurrentApi() == RtMidi::UNIX_JACK) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool SystemOutput::write(const std::uint8_t* bytes, std::size_t count) {
    refused = false;
    port->sendMessage(bytes, count);
    return !refused;
}

}  // namespace platform
