#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// A JACK server of our own with the dummy driver, so no sound hardware is needed; stopped
// again when the object goes, and with the test process if that dies first. Servers started
// side by side disturb each other's clients, so tests that start one hold the ctest resource
// lock "jack".
class JackServer {
  public:
    explicit JackServer(const std::string& name);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Waits until a client can connect (JACK_DEFAULT_SERVER must name the server).
    bool ready() const;

  private:
    pid_t pid = -1;
};

}  // namespace testsupport
