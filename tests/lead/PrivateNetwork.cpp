/*
 * Builds network namespaces by running external commands. Each namespace is kept alive by a
 * sleeping child process, and the child's pid is the handle by which later commands enter it. The
 * constructor first starts every holder, then sets up loopback in each, and only then makes the
 * veth links, since these name a peer's namespace by its holder's pid. Any failed step returns
 * early and leaves isReady false, while the destructor still ends the holders started so far.
 */
#include "tests/lead/PrivateNetwork.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace lead {

namespace {

bool asRoot() {
    return ::geteuid() == 0;
}

std::string address(int machine) {
    return "169.254.77." + std::to_string(machine + 1) + "/24";
}

std::string linkName(int machine) {
    return "kovex" + std::to_string(machine);
}

// Gives the exit code, or -1 when a signal ended the process. A command that could not be executed
// shows up as 127, from spawn's child.
int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(std::vector<std::string> words) {
    // Built before the fork, so that the child has only system calls left to make before it
    // becomes the program.
    std::vector<char*> argv = testsupport::execArray(words);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The namespace of the process is there once its link to it differs from ours.
bool inOwnNamespace(pid_t pid) {
    return testsupport::waitFor(
        [&] {
            char mine[64] = {}, theirs[64] = {};
            const std::string path = "/proc/" + std::to_string(pid) + "/ns/net";
            return ::readlink("/proc/self/ns/net", mine, sizeof mine - 1) > 0 &&
                   ::readlink(path.c_str(), theirs, sizeof theirs - 1) > 0 &&
                   std::string(mine) != theirs;
        },
        5000);
}

}  // namespace

PrivateNetwork::PrivateNetwork(int machines) {
    // Without root, -r also makes a user namespace in which the caller is mapped to root, which
    // gives the rights to make and configure the network namespace.
    const std::vector<std::string> first = asRoot() ? std::vector<std::string>{"unshare", "-n"}
                                                    : std::vector<std::string>{"unshare", "-rn"};
    if (hold(first) < 0) {
        return;
    }
    for (int m = 1; m < machines; ++m) {
        // Inside the first one's user namespace, so that the veth pair can be made across.
        std::vector<std::string> prefix = enter(0);
        prefix.insert(prefix.end(), {"unshare", "-n"});
        if (hold(prefix) < 0) {
            return;
        }
    }
    for (int m = 0; m < machines; ++m) {
        if (!setUp(m)) {
            return;
        }
    }
    for (int m = 1; m < machines; ++m) {
        // One command makes both ends: linkName(0) stays in machine 0 and the peer is placed
        // straight into machine m's namespace.
        if (!run(0, {"ip", "link", "add", linkName(0), "type", "veth", "peer", "name", linkName(m),
                     "netns", std::to_string(holders[m])})) {
            return;
        }
    }
    if (machines > 1) {
        for (int m = 0; m < machines; ++m) {
            if (!run(m, {"ip", "addr", "add", address(m), "dev", linkName(m)}) ||
                !run(m, {"ip", "link", "set", linkName(m), "up", "multicast", "on"}) ||
                !run(m, {"ip", "route", "replace", "224.0.0.0/4", "dev", linkName(m)})) {
                return;
            }
        }
    }
    isReady = true;
}

PrivateNetwork::~PrivateNetwork() {
    for (pid_t pid : holders) {
        ::kill(pid, SIGKILL);
        waitExit(pid);
    }
}

pid_t PrivateNetwork::hold(const std::vector<std::string>& prefix) {
    std::vector<std::string> words = prefix;
    words.insert(words.end(), {"sleep", "3600"});
    const pid_t pid = spawn(words);
    if (pid < 0) {
        return -1;
    }
    // Recorded before the wait, so that the destructor also ends a holder whose namespace did not
    // appear in time.
    holders.push_back(pid);
    return inOwnNamespace(pid) ? pid : -1;
}

std::vector<std::string> PrivateNetwork::enter(int machine) const {
    std::vector<std::string> words{"/usr/bin/nsenter", "-t", std::to_string(holders.at(machine)),
                                   "-n"};
    // A holder started without root lives in its own user namespace, which must be joined along
    // with the network one.
    if (!asRoot()) {
        words.insert(words.end(), {"-U", "--preserve-credentials"});
    }
    return words;
}

bool PrivateNetwork::run(int machine, const std::vector<std::string>& command) const {
    std::vector<std::string> words = enter(machine);
    words.insert(words.end(), command.begin(), command.end());
    const pid_t pid = spawn(words);
    return pid > 0 && waitExit(pid) == 0;
}

// Loopback up, multicast on it, and multicast routed through it until a veth takes the route.
bool PrivateNetwork::setUp(int machine) {
    return run(machine, {"ip", "link", "set", "lo", "up", "multicast", "on"}) &&
           run(machine, {"ip", "route", "add", "224.0.0.0/4", "dev", "lo"});
}

}  // namespace lead
