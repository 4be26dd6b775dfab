#include "toolkit/platform/linux/JackPort.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace platform {
namespace {

// How long a new connection may take to reach the cycles: a server whose clients overrun their
// cycles switches to a new graph only at a cycle where every client has finished.
constexpr auto kConnectionWait = std::chrono::seconds(2);

// Every client of the program hears of the server's end; the performer is told once, and again
// only after a port has opened on a server since.
std::atomic<bool> lossTold{false};

// The server's end is told on libjack's thread, where only async-signal-safe calls may be made:
// so one write of its own, not the console's streams.
void tellServerLost(const char* reason) {
    if (lossTold.exchange(true)) {
        return;
    }
    const char* const parts[] = {"The JACK server stopped (", reason,
                                 "): its MIDI ports are closed; once it runs again, choose them "
                                 "anew with the port keys\n"};
    char line[512] = "";
    for (const char* part : parts) {
        std::strncat(line, part, sizeof line - std::strlen(line) - 1);
    }
    const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

}  // namespace

std::unique_ptr<JackPort> JackPort::open(const std::string& clientName, const std::string& peer,
                                         bool output, Process process, void* argument) {
    std::unique_ptr<JackPort> opened(new JackPort(process, argument));
    if (!opened->start(clientName, output) || !opened->connect(peer, output)) {
        return nullptr;
    }
    lossTold.store(false);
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
    jack_on_info_shutdown(client, &JackPort::shutdown, this);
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

// Reconnecting when a server comes back is left to the performer's port keys: opening a client
// and waiting for its connection takes up to seconds, which the main loop cannot give.
void JackPort::shutdown(jack_status_t, const char* reason, void* self) {
    static_cast<JackPort*>(self)->serverGone.store(true, std::memory_order_release);
    tellServerLost(reason != nullptr && *reason != '\0' ? reason : "no reason given");
}

}  // namespace platform
