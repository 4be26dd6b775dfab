#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lead {

// Network namespaces of the test's own, so that Link's multicast never reaches the machine's
// network: each has its loopback up with multicast on and 224.0.0.0/4 routed through it; with
// two, a veth pair joins them as two machines on one link, 169.254.77.1 and .2. Made with
// unshare (a user namespace too when the test is not root) and entered with nsenter; the
// processes that hold them are ended by their ids when the object goes.
class PrivateNetwork {
  public:
    explicit PrivateNetwork(int machines);
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // Every namespace made and set up.
    bool ready() const { return isReady; }
    // The words before a program's own that run it inside machine n.
    std::vector<std::string> enter(int machine) const;

  private:
    pid_t hold(const std::vector<std::string>& prefix);
    bool run(int machine, const std::vector<std::string>& command) const;
    bool setUp(int machine);

    std::vector<pid_t> holders;
    bool isReady = false;
};

}  // namespace lead
