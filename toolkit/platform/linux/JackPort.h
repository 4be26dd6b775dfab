#pragma once

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>

namespace platform {

// One MIDI port of ours on a JACK client of its own, connected to another program's port.
// The port goes with its client: closing the client stops the client's notification thread
// before anything of the port is freed, where unregistering the port alone races that thread
// (libjack walks the client's ports there without a lock; seen as a crash on closing).
class JackPort {
  public:
    // Called on JACK's thread once a cycle with the port's MIDI buffer for the cycle, from
    // before open returns until the port is destroyed.
    using Process = void (*)(void* buffer, void* argument);

    // Our port on a client called clientName, connected to the named port of another client
    // (an input of theirs when ours is an output); null when the server, the port or the
    // connection is not there.
    static std::unique_ptr<JackPort> open(const std::string& clientName, const std::string& peer,
                                          bool output, Process process, void* argument);
    ~JackPort();
    JackPort(const JackPort&) = delete;
    JackPort& operator=(const JackPort&) = delete;

    // True once the server has gone: the port is closed for good, and takes and gives nothing.
    bool closed() const { return serverGone.load(std::memory_order_acquire); }

  private:
    JackPort(Process process, void* argument) : process(process), argument(argument) {}

    bool start(const std::string& clientName, bool output);
    bool connect(const std::string& peer, bool output);
    static int cycle(jack_nframes_t frames, void* self);
    static void shutdown(jack_status_t code, const char* reason, void* self);

    Process process;
    void* argument;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> serverGone{false};
};

}  // namespace platform
