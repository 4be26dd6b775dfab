#include "toolkit/platform/linux/JackPort.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// How long a new connection may take to reach the cycles: a server whose clients overrun their
// cycles switches to a new graph only at a cycle where every client has finished.
constexpr auto kConnectionWait = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<JackPort> JackPort::open(const std::string& clientName, const std::string& peer,
                                         bool output, Process process, void* argument) {
    std::unique_ptr<JackPort> opened(new JackPort(process, argument));
    if (!opened->start(clientName, output) || !opened->connect(peer, output)) {
        return nullptr;
    }
    return opened;
}

JackPort::~JackPort() {
    if (client != nullptr) {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

bool JackPort::start(const std::string& clientName, bool output) {
    client = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (client == nullptr) {
        return false;
    }
    const unsigned long flags = output ? JackPortIsOutput : JackPortIsInput;
    port = jack_port_register(client, "port", JACK_DEFAULT_MIDI_TYPE, flags, 0);
    return port != nullptr && jack_set_process_callback(client, &JackPort::cycle, this) == 0 &&
           jack_activate(client) == 0;
}

// A message written before the server's cycles see the connection would go nowhere, so the
// port is handed out only once they do.
bool JackPort::connect(const std::string& peer, bool output) {
    const char* ours = jack_port_name(port);
    const int result = output ? jack_connect(client, ours, peer.c_str())
                              : jack_connect(client, peer.c_str(), ours);
    if (result != 0 && result != EEXIST) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConnectionWait;
    while (jack_port_connected(port) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int JackPort::cycle(jack_nframes_t frames, void* self) {
    auto* opened = static_cast<JackPort*>(self);
    opened->process(jack_port_get_buffer(opened->port, frames), opened->argument);
    return 0;
}

}  // namespace platform
