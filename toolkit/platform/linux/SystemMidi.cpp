#include "toolkit/platform/SystemMidi.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <cstdlib>
#include <mutex>

#include "toolkit/platform/RealTime.h"
#include "toolkit/platform/linux/SystemInput.h"
#include "toolkit/platform/linux/SystemOutput.h"

namespace platform {

enum class SystemMidi::Service { None, Alsa, Jack };

namespace {

// Our own ports are told apart from the other programs' by this client name (JACK adds
// "-01" and so on to a name that is already taken).
const std::string kClientName = "Kovex MIDI";

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
void silentJack(const char*) {}
void silentRtMidi(RtMidiError::Type, const std::string&, void*) {}

void silenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(silentAlsa);
        jack_set_error_function(silentJack);
        jack_set_info_function(silentJack);
    });
}

bool alsaSequencerOpens() {
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        return false;
    }
    snd_seq_close(sequencer);
    return true;
}

// The MIDI services start threads of their own from the thread that opens them: those keep
// the ordinary class, whatever the opener's.
bool jackServerRuns() {
    const OrdinaryPriority ordinary;
    jack_status_t status;
    jack_client_t* client =
        jack_client_open((kClientName + " probe").c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        return false;
    }
    jack_client_close(client);
    return true;
}

SystemMidi::Service requestedService() {
    using Service = SystemMidi::Service;
    const char* requested = std::getenv("KOVEX_MIDI_API");
    const std::string name = requested != nullptr ? requested : "";
    const bool tryAlsa = name.empty() || name == "alsa";
    const bool tryJack = name.empty() || name == "jack";
    if (tryAlsa && alsaSequencerOpens()) {
        return Service::Alsa;
    }
    return tryJack && jackServerRuns() ? Service::Jack : Service::None;
}

bool isOurs(const std::string& portName) {
    if (portName.compare(0, kClientName.size(), kClientName) != 0) {
        return false;
    }
    const char next = portName.size() > kClientName.size() ? portName[kClientName.size()] : ':';
    return next == ':' || next == '-';
}

template <class Port>
std::unique_ptr<Port> createPort(SystemMidi::Service service) {
    if (service == SystemMidi::Service::None) {
        return nullptr;
    }
    const auto api = service == SystemMidi::Service::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
    try {
        auto port = std::make_unique<Port>(api, kClientName);
        port->setErrorCallback(silentRtMidi);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

template <class Port>
std::vector<std::string> portNames(SystemMidi::Service service) {
    const OrdinaryPriority ordinary;
    std::vector<std::string> names;
    if (const auto port = createPort<Port>(service)) {
        const unsigned count = port->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = port->getPortName(i);
            if (!name.empty() && !isOurs(name)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

template <class Port>
std::unique_ptr<Port> openNamed(SystemMidi::Service service, const std::string& name) {
    const OrdinaryPriority ordinary;
    auto port = createPort<Port>(service);
    if (port == nullptr) {
        return nullptr;
    }
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (port->getPortName(i) == name) {
            port->openPort(i, "port");
            return port->isPortOpen() ? std::move(port) : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

const char* midiEnvironmentHelp() {
    return "  KOVEX_MIDI_IN        input devices on raw MIDI byte streams, numbered first:\n"
           "                       \"name=path;name=path\" (FIFOs, /dev/snd/midiC*D*, files)\n"
           "  KOVEX_MIDI_OUT       output devices likewise\n"
           "  KOVEX_MIDI_API       the system's MIDI service after them: alsa, jack or none\n"
           "                       (unset: ALSA, else a JACK server that is running)\n"
           "  JACK_DEFAULT_SERVER  the JACK server to use\n";
}

const char* midiServiceRemedy() {
    return "start ALSA or a JACK server";
}

SystemMidi SystemMidi::fromEnvironment() {
    silenceLibraries();
    return SystemMidi(requestedService());
}

std::string SystemMidi::serviceName() const {
    switch (service) {
        case Service::Alsa:
            return "ALSA";
        case Service::Jack:
            return "JACK";
        case Service::None:
            break;
    }
    return "";
}

std::vector<std::string> SystemMidi::inputNames() const {
    return portNames<RtMidiIn>(service);
}

std::vector<std::string> SystemMidi::outputNames() const {
    return portNames<RtMidiOut>(service);
}

std::unique_ptr<MidiInputSource> SystemMidi::openInput(const std::string& name) const {
    auto port = openNamed<RtMidiIn>(service, name);
    return port ? std::make_unique<SystemInput>(std::move(port)) : nullptr;
}

std::unique_ptr<MidiOutputSink> SystemMidi::openOutput(const std::string& name) const {
    auto port = openNamed<RtMidiOut>(service, name);
    return port ? std::make_unique<SystemOutput>(std::move(port)) : nullptr;
}

}  // namespace platform
