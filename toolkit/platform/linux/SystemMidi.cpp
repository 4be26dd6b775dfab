/*
 * Picks one MIDI service of the system, ALSA's sequencer or JACK, and lists and opens other
 * programs' ports on it. fromEnvironment silences the libraries and then probes for a service; the
 * choice stays in the object, and the later calls switch on it. A listing uses a client of its own
 * that is gone when it returns, so ports are identified by name and looked up afresh on opening.
 * ALSA ports go through RtMidi and end up owned by an AlsaInput or AlsaOutput, while JACK ones are
 * left to JackInput and JackOutput.
 */
#include "toolkit/platform/SystemMidi.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <cstdlib>
#include <mutex>

#include "toolkit/platform/RealTime.h"
#include "toolkit/platform/linux/AlsaInput.h"
#include "toolkit/platform/linux/AlsaOutput.h"
#include "toolkit/platform/linux/JackInput.h"
#include "toolkit/platform/linux/JackOutput.h"

namespace platform {

// With None the listings are empty and both opens give null, so callers need no separate check.
enum class SystemMidi::Service { None, Alsa, Jack };

namespace {

// Our own ports are told apart from the other programs' by this client name (JACK adds
// "-01" and so on to a name that is already taken).
const std::string kClientName = "Kovex MIDI";

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
void silentJack(const char*) {}
void silentRtMidi(RtMidiError::Type, const std::string&, void*) {}

void silenceLibraries() {
    // The handlers hold for the whole process, so setting them once is enough.
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(silentAlsa);
        jack_set_error_function(silentJack);
        jack_set_info_function(silentJack);
    });
}

bool alsaSequencerOpens() {
    snd_seq_t* sequencer = nullptr;
    // Opening and closing at once only asks whether the sequencer can be reached; no port is made.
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
    // JackNoStartServer keeps the probe from launching a server: only one already running counts.
    jack_client_t* client =
        jack_client_open((kClientName + " probe").c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        return false;
    }
    jack_client_close(client);
    return true;
}

// An unset or empty variable tries ALSA first and JACK only if that fails. "jack" skips the ALSA
// probe, "alsa" never falls back to JACK, and any other value, "none" included, gives None without
// probing.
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

// The character after the name decides: "Kovex MIDI:out" and "Kovex MIDI-01:out" are ours, but
// "Kovex MIDI 2:out" has a space there and belongs to another program. A name that ends right
// after the prefix counts as ours.
bool isOurs(const std::string& portName) {
    if (portName.compare(0, kClientName.size(), kClientName) != 0) {
        return false;
    }
    const char next = portName.size() > kClientName.size() ? portName[kClientName.size()] : ':';
    return next == ':' || next == '-';
}

// ALSA's sequencer through RtMidi. (JACK goes through libjack itself: RtMidi's JACK backend
// unregisters its ports while libjack's notification thread still walks them, and frees its
// ring buffer before closing its client.)
template <class Port>
std::unique_ptr<Port> createAlsaPort() {
    try {
        auto port = std::make_unique<Port>(RtMidi::LINUX_ALSA, kClientName);
        // The constructor reports failure by throwing, hence the catch. Once this callback is set,
        // RtMidi calls it instead of throwing, so later failures show only in results such as an
        // empty name or a port that is not open.
        port->setErrorCallback(silentRtMidi);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

template <class Port>
std::vector<std::string> alsaPortNames() {
    std::vector<std::string> names;
    if (const auto port = createAlsaPort<Port>()) {
        const unsigned count = port->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = port->getPortName(i);
            // A port that vanished since the count was taken gives an empty name.
            if (!name.empty() && !isOurs(name)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

// Matches the exact name, and the first port wins when two share it. Null when no port has the
// name or the opening fails.
template <class Port>
std::unique_ptr<Port> openAlsaPort(const std::string& name) {
    auto port = createAlsaPort<Port>();
    if (port == nullptr) {
        return nullptr;
    }
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (port->getPortName(i) == name) {
            port->openPort(i, "port");
            // openPort returns nothing and its error goes to the silent callback, so this is the
            // only sign of failure.
            return port->isPortOpen() ? std::move(port) : nullptr;
        }
    }
    return nullptr;
}

// The other clients' MIDI ports that send (JackPortIsOutput) or take (JackPortIsInput).
std::vector<std::string> jackPortNames(unsigned long direction) {
    std::vector<std::string> names;
    jack_client_t* client =
        jack_client_open((kClientName + " probe").c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) {
        return names;
    }
    // Null when no port matches. The array ends with a null pointer and belongs to the caller; the
    // names are copied into strings before jack_free releases it.
    if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, direction)) {
        for (const char** port = ports; *port != nullptr; ++port) {
            if (!isOurs(*port)) {
                names.emplace_back(*port);
            }
        }
        jack_free(ports);
    }
    jack_client_close(client);
    return names;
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
    // Must come before the probes, since a service that is absent makes its library print errors.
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
    // The service's own threads, started here, keep the ordinary scheduling class.
    const OrdinaryPriority ordinary;
    switch (service) {
        case Service::Alsa:
            return alsaPortNames<RtMidiIn>();
        case Service::Jack:
            // JACK names a direction from the port's own side: a port that outputs is one this
            // program can take input from.
            return jackPortNames(JackPortIsOutput);
        case Service::None:
            break;
    }
    return {};
}

std::vector<std::string> SystemMidi::outputNames() const {
    const OrdinaryPriority ordinary;
    switch (service) {
        case Service::Alsa:
            return alsaPortNames<RtMidiOut>();
        case Service::Jack:
            return jackPortNames(JackPortIsInput);
        case Service::None:
            break;
    }
    return {};
}

std::unique_ptr<MidiInputSource> SystemMidi::openInput(const std::string& name) const {
    const OrdinaryPriority ordinary;
    switch (service) {
        case Service::Alsa:
            // A port that is missing or fails to open leaves the switch for the null at the end.
            if (auto port = openAlsaPort<RtMidiIn>(name)) {
                return std::make_unique<AlsaInput>(std::move(port));
            }
            break;
        case Service::Jack:
            return JackInput::open(kClientName, name);
        case Service::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<MidiOutputSink> SystemMidi::openOutput(const std::string& name) const {
    // Lives until the return, so it covers the whole opening, during which the service may start
    // its threads.
    const OrdinaryPriority ordinary;
    switch (service) {
        case Service::Alsa:
            if (auto port = openAlsaPort<RtMidiOut>(name)) {
                return std::make_unique<AlsaOutput>(std::move(port));
            }
            break;
        case Service::Jack:
            return JackOutput::open(kClientName, name);
        case Service::None:
            break;
    }
    return nullptr;
}

}  // namespace platform
