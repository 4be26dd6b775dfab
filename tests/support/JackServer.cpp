/*
 * Runs jackd as a child process of the test and learns its state by polling as a client. The
 * constructor returns without waiting for the server to come up, so ready() or a port query has to
 * come before anything that relies on it. The queries open probe clients that never start a server
 * themselves, and they give up at once when there is no pid, as after stop().
 */
#include "tests/support/JackServer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

void silentJack(const char*) {}

}  // namespace

JackServer::JackServer(const std::string& name, Cycles cycles) {
    pid = ::fork();
    // Only the child enters here. A successful execlp does not return, so the last lines run only
    // when jackd could not be started, and _exit leaves without the test's own exit handlers.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        // A client that a busy machine holds back may take seconds over a cycle before the
        // server gives up on it.
        if (cycles == Cycles::WaitForClients) {
            ::execlp("jackd", "jackd", "-r", "-S", "-t", "5000", "-n", name.c_str(), "-d", "dummy",
                     nullptr);
        }
        ::execlp("jackd", "jackd", "-r", "-n", name.c_str(), "-d", "dummy", nullptr);
        ::_exit(127);
    }
}

JackServer::~JackServer() {
    stop();
}

void JackServer::stop() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // Makes a second stop(), such as the destructor's after an explicit one, do nothing
        // instead of signalling a process id that may have been reused.
        pid = -1;
    }
}

bool JackServer::ready() const {
    jack_set_error_function(silentJack);
    return pid > 0 && waitFor([] {
               jack_client_t* client = jack_client_open("probe", JackNoStartServer, nullptr);
               if (client != nullptr) {
                   jack_client_close(client);
               }
               return client != nullptr;
           });
}

bool JackServer::hasPort(const std::string& port) const {
    return waitForPort(port, [](const jack_port_t*) { return true; });
}

bool JackServer::hasConnection(const std::string& port) const {
    return waitForPort(port,
                       [](const jack_port_t* found) { return jack_port_connected(found) > 0; });
}

bool JackServer::waitForPort(const std::string& port, bool (*test)(const jack_port_t*)) const {
    jack_set_error_function(silentJack);
    // Opened again until it opens: a server started beside ours can turn a client away.
    jack_client_t* client = nullptr;
    const auto holds = [&] {
        if (client == nullptr) {
            client = jack_client_open("probe", JackNoStartServer, nullptr);
        }
        // Looked up afresh on each try, since the port may appear only after the probe has
        // connected.
        const jack_port_t* found =
            client == nullptr ? nullptr : jack_port_by_name(client, port.c_str());
        return found != nullptr && test(found);
    };
    const bool found = pid > 0 && waitFor(holds);
    if (client != nullptr) {
        jack_client_close(client);
    }
    return found;
}

}  // namespace testsupport
