#pragma once

#include <sys/types.h>

#include <vector>

// Every core of the machine kept busy by processes of the bench's own, each spinning at the
// ordinary priority, from construction to destruction, which ends each of them by its pid.
class CpuLoad {
  public:
    CpuLoad();
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

  private:
    std::vector<pid_t> spinners;
};
