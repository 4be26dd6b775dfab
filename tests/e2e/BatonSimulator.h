#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// The real batonsim, playing the baton's side over two stream devices: it reads what the
// program sends the baton from one path and writes the baton's reports to the other. The test
// types simulator commands (strikes, switches) as lines on its standard input; its own output
// goes to a log file.
class BatonSimulator {
  public:
    BatonSimulator(const std::string& fromProgram, const std::string& toProgram,
                   const std::string& logPath, const std::vector<std::string>& options = {});
    // Ends the simulator and waits for it.
    ~BatonSimulator();
    BatonSimulator(const BatonSimulator&) = delete;
    BatonSimulator& operator=(const BatonSimulator&) = delete;

    void command(const std::string& line);

  private:
    pid_t pid = -1;
    int commands = -1;
};

}  // namespace e2e
