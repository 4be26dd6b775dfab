// batonsim: a Radio Baton simulator over raw MIDI byte streams.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/platform/ShortMessage.h"
#include "toolkit/platform/StreamInput.h"
#include "toolkit/platform/StreamOutput.h"
#include "tools/batonsim/CommandInterpreter.h"
#include "tools/batonsim/SimulatedBaton.h"
#include "tools/batonsim/SimulatorOptions.h"

namespace {

// The longest the loop sleeps. The computer's messages are answered in the loop, like the
// instrument's own, which is never quicker than a MIDI cable: a request sent just before the
// computer starts listening is still heard.
constexpr int kMaxWaitMs = 5;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What an input device delivers on its own thread, kept for the loop to take.
class MessageQueue {
  public:
    static void received(void* self, std::uint32_t message, std::uint32_t) {
        auto& queue = *static_cast<MessageQueue*>(self);
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.messages.push_back(platform::ShortMessage::fromPacked(message));
    }

    std::vector<platform::ShortMessage> takeAll() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(messages, {});
    }

  private:
    std::mutex lock;
    std::vector<platform::ShortMessage> messages;
};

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
    const auto out = platform::StreamOutput::open(options.outputPath);
    if (!out) {
        std::cerr << "batonsim: cannot open " << options.outputPath << " for writing" << std::endl;
        return 1;
    }
    MessageQueue fromComputer;
    // Opened after the queue it fills, so that it ends first.
    const auto in = platform::StreamInput::open(options.inputPath);
    if (!in) {
        std::cerr << "batonsim: cannot open " << options.inputPath << " for reading" << std::endl;
        return 1;
    }
    SimulatedBaton baton(*out, options.reportMs);
    if (options.beatMs > 0) {
        baton.beatSteadily(options.beatMs, options.beatValue, nowMs());
    }
    CommandInterpreter interpreter(baton);
    CommandInput commands;
    in->start(&MessageQueue::received, &fromComputer);
    std::cout << "batonsim: reading " << options.inputPath << ", writing " << options.outputPath
              << "; type help for commands" << std::endl;
    for (;;) {
        pollfd command{commands.open() ? STDIN_FILENO : -1, POLLIN, 0};
        ::poll(&command, 1, baton.msUntilDue(nowMs(), kMaxWaitMs));
        for (const platform::ShortMessage& message : fromComputer.takeAll()) {
            baton.receive(message);
        }
        if (command.revents != 0 && !commands.readAvailable(interpreter)) {
            return 0;
        }
        baton.tick(nowMs());
    }
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    if (!options.parse(argc, argv)) {
        return 2;
    }
    if (options.help) {
        std::cout << SimulatorOptions::kUsage << "\n" << CommandInterpreter::kCommandHelp;
        return 0;
    }
    return run(options);
}
