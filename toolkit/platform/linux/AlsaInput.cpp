#include "toolkit/platform/linux/AlsaInput.h"

namespace platform {

AlsaInput::AlsaInput(std::unique_ptr<RtMidiIn> port) : port(std::move(port)) {
    // Exclusive dumps are skipped; clock and active sensing go through like any other message.
    this->port->ignoreTypes(true, false, false);
    this->port->setCallback(&AlsaInput::received, this);
}

void AlsaInput::received(double, std::vector<unsigned char>* bytes, void* self) {
    if (!bytes->empty() && bytes->size() <= 3) {
        static_cast<AlsaInput*>(self)->deliver(bytes->data(), bytes->size());
    }
}

}  // namespace platform
