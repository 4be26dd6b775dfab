/*
 * Forks one spinning child per online core and keeps the pids, so the destructor can kill and reap
 * them.
 */
#include "bench/CpuLoad.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

CpuLoad::CpuLoad() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (volatile unsigned long n = 0;; n = n + 1) {
            }
        }
        // A failed fork gives -1, which kill would take as every process it may signal.
        if (pid > 0) {
            spinners.push_back(pid);
        }
    }
}

CpuLoad::~CpuLoad() {
    for (const pid_t pid : spinners) {
        ::kill(pid, SIGKILL);
    }
    for (const pid_t pid : spinners) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}
