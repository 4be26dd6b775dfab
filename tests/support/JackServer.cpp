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

JackServer::JackServer(const std::string& name) {
    pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp("jackd", "jackd", "-r", "-n", name.c_str(), "-d", "dummy", nullptr);
        ::_exit(127);
    }
}

JackServer::~JackServer() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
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

}  // namespace testsupport
