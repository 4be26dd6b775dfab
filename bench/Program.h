#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One of the real programs, run in a pseudo-terminal of its own as a performer runs it. A
// thread of its own keeps reading the screen, so the program never waits on a full terminal
// while the bench is busy elsewhere.
class Program {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    struct Launch {
        std::string binary;
        std::vector<std::string> arguments;
        Environment environment;
        std::string folder;
    };

    explicit Program(const Launch& launch);
    // Ends the program with SIGTERM (its orderly way out) and waits for it.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void type(const std::string& keys);
    // Waits until the text has been printed at least `times` times; false after the timeout.
    bool waitForText(const std::string& text, int times = 1, int timeoutMs = 10000) const;
    int countText(const std::string& text) const;
    // Everything printed so far.
    std::string printed() const;
    // CPU time used so far by all of the program's threads, in seconds.
    double cpuSeconds() const;
    // The times the main thread has gone to sleep of its own accord so far (its voluntary
    // context switches): each wait of its main loop that ended is one.
    long mainThreadSleeps() const;

  private:
    void readScreen();

    pid_t pid = -1;
    int master = -1;
    mutable std::mutex screenLock;
    std::string screen;
    std::thread reader;
};
