// batonsim: a Radio Baton simulator over raw MIDI byte streams.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "tools/batonsim/CommandInterpreter.h"
#include "tools/batonsim/MidiByteReader.h"
#include "tools/batonsim/MidiByteSource.h"
#include "tools/batonsim/MidiByteWriter.h"
#include "tools/batonsim/SimulatedBaton.h"
#include "tools/batonsim/SimulatorOptions.h"

namespace {

// The longest the loop sleeps, so that a followed regular file is read often enough.
constexpr int kMaxWaitMs = 5;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Standard input, split into lines as it arrives. Its end leaves the simulator running, so it
// can beat by itself in the background.
class CommandInput {
  public:
    bool open() const { return !ended; }

    // Runs every complete line that has arrived; false when one of them was quit.
    bool readAvailable(CommandInterpreter& interpreter) {
        char bytes[512];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            ended = true;
            return true;
        }
        pending.append(bytes, static_cast<std::size_t>(count));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!interpreter.execute(line)) {
                return false;
            }
        }
        return true;
    }

  private:
    std::string pending;
    bool ended = false;
};

int run(const SimulatorOptions& options) {
    MidiByteWriter out;
    if (!out.open(options.outputPath)) {
        std::cerr << "batonsim: cannot open " << options.outputPath << " for writing" << std::endl;
        return 1;
    }
    MidiByteSource in;
    if (!in.open(options.inputPath)) {
        std::cerr << "batonsim: cannot open " << options.inputPath << " for reading" << std::endl;
        return 1;
    }
    SimulatedBaton baton(out, options.reportMs);
    if (options.beatMs > 0) {
        baton.beatSteadily(options.beatMs, options.beatValue, nowMs());
    }
    MidiByteReader reader([&baton](const MidiMessage& message) { baton.receive(message); });
    CommandInterpreter interpreter(baton);
    CommandInput commands;
    std::cout << "batonsim: reading " << options.inputPath << ", writing " << options.outputPath
              << "; type help for commands" << std::endl;
    for (;;) {
        pollfd fds[2] = {{in.pollDescriptor(), POLLIN, 0},
                         {commands.open() ? STDIN_FILENO : -1, POLLIN, 0}};
        ::poll(fds, 2, baton.msUntilDue(nowMs(), kMaxWaitMs));
        in.readAvailable(reader);
        if (fds[1].revents != 0 && !commands.readAvailable(interpreter)) {
            return 0;
        }
        baton.tick(nowMs());
    }
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    if (const std::optional<int> status = options.parse(argc, argv)) {
        return *status;
    }
    return run(options);
}
