#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <string>

namespace testsupport {

// A JACK server of our own with the dummy driver, so no sound hardware is needed; stopped
// again when the object goes, and with the test process if that dies first. Servers started
// side by side disturb each other's clients, so tests that start one hold the ctest resource
// lock "jack".
class JackServer {
  public:
    // How the server runs its cycles: as JACK does by default, each cycle on time whether the
    // clients of the last have finished or not (a late reader then misses what a cycle carried),
    // or waiting for every client, so that on a busy machine cycles grow longer and nothing
    // sent is lost: for the tests that listen, where a lost note-off would sound on.
    enum class Cycles { OnTime, WaitForClients };

    explicit JackServer(const std::string& name, Cycles cycles = Cycles::OnTime);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Ends the server now, as a crash or a user would, and waits until it has gone.
    void stop();
    // Waits until a client can connect (JACK_DEFAULT_SERVER must name the server).
    bool ready() const;
    // Waits until a client of the server has the port, "client:port", and until the port is
    // connected to another.
    bool hasPort(const std::string& port) const;
    bool hasConnection(const std::string& port) const;

  private:
    // Waits until the port exists and the test holds of it.
    bool waitForPort(const std::string& port, bool (*test)(const jack_port_t*)) const;

    pid_t pid = -1;
};

}  // namespace testsupport
