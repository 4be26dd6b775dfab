// batonsim: a Radio Baton simulator over raw MIDI byte streams.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/platform/Console.h"
#include "toolkit/platform/DeviceCatalog.h"
#include "toolkit/platform/MidiInputSource.h"
#include "toolkit/platform/MidiOutputSink.h"
#include "toolkit/platform/MillisecondCounter.h"
#include "toolkit/platform/ShortMessage.h"
#include "tools/batonsim/CommandInterpreter.h"
#include "tools/batonsim/ControllerMap.h"
#include "tools/batonsim/KeyboardBaton.h"
#include "tools/batonsim/SimulatedBaton.h"
#include "tools/batonsim/SimulatorOptions.h"

namespace {

// The longest the loop sleeps. The computer's messages are answered in the loop, like the
// instrument's own, which is never quicker than a MIDI cable: a request sent just before the
// computer starts listening is still heard.
constexpr int kMaxWaitMs = 5;

std::int64_t nowMs() {
    return platform::millisecondCounter();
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

// Standard input, split into lines as it arrives; a terminal echoes and edits them. Its end
// leaves the simulator running, so it can beat by itself in the background.
class CommandInput {
  public:
    explicit CommandInput(CommandInterpreter& interpreter)
        : console(platform::Console::standardLines()), interpreter(interpreter) {}

    // Runs every complete line that has arrived; false when one of them was quit.
    bool readAvailable() {
        while (console.keyWaiting()) {
            const int byte = console.readKey();
            if (byte != '\n') {
                pending += static_cast<char>(byte);
            } else if (!interpreter.execute(std::exchange(pending, {}))) {
                return false;
            }
        }
        return true;
    }

  private:
    platform::Console& console;
    CommandInterpreter& interpreter;
    std::string pending;
};

// The system input a number (as the programs count inputs) or a name names: the one of that
// name, else the only one whose name holds it. Null, having said why, when there is none.
const platform::DeviceCatalog::Device* findInput(const platform::DeviceCatalog& inputs,
                                                 const std::string& device) {
    if (!device.empty() && device.find_first_not_of("0123456789") == std::string::npos) {
        if (const auto* found = inputs.find(std::stoi(device))) {
            return found;
        }
    }
    const platform::DeviceCatalog::NameMatch named = inputs.findNamed(device);
    if (named.fits == 1) {
        return inputs.find(named.number);
    }
    std::cerr << "batonsim: " << (named.fits > 1 ? "more than one" : "no") << " MIDI input named \""
              << device << "\"; the inputs are:";
    for (int number = 0; number < inputs.count(); ++number) {
        std::cerr << (number > 0 ? ", " : " ") << number << " \"" << inputs.name(number) << '"';
    }
    std::cerr << (inputs.count() == 0 ? " none (is the controller plugged in?)" : "") << std::endl;
    return nullptr;
}

// --from: a raw MIDI path, or a system MIDI input. Null, having said why, when it cannot open.
std::unique_ptr<platform::MidiInputSource> openController(const std::string& device) {
    if (device.find('/') != std::string::npos || std::filesystem::exists(device)) {
        auto input = platform::openStreamInput(device);
        if (!input) {
            std::cerr << "batonsim: cannot read the controller at " << device << std::endl;
        }
        return input;
    }
    const platform::DeviceCatalog inputs = platform::DeviceCatalog::inputs();
    const platform::DeviceCatalog::Device* chosen = findInput(inputs, device);
    if (chosen == nullptr) {
        return nullptr;
    }
    auto input = inputs.openInput(*chosen);
    if (!input) {
        std::cerr << "batonsim: cannot open the MIDI input \"" << chosen->name
                  << "\"; is another program using it?" << std::endl;
    }
    return input;
}

// Plays the baton until the standard input quits it or a caught signal ends it: the computer's
// messages, the controller's, the standard input's (lines or keys) and the clock's, in turn.
template <class Input>
int play(SimulatedBaton& baton, MessageQueue& fromComputer, MessageQueue& fromController,
         ControllerMap& controls, Input& input, platform::Console& console) {
    for (;;) {
        const bool typed = console.keyWaiting(baton.msUntilDue(nowMs(), kMaxWaitMs));
        if (const int signal = platform::Console::pendingSignal()) {
            return 128 + signal;
        }
        for (const platform::ShortMessage& message : fromComputer.takeAll()) {
            baton.receive(message);
        }
        for (const platform::ShortMessage& message : fromController.takeAll()) {
            controls.play(message, baton);
        }
        if (typed && !input.readAvailable()) {
            return 0;
        }
        baton.tick(nowMs());
    }
}

int run(SimulatorOptions& options) {
    if (!options.mapPath.empty() && !options.controls.load(options.mapPath)) {
        return 1;
    }
    if (options.check) {
        return options.fromDevice.empty() || openController(options.fromDevice) ? 0 : 1;
    }
    const auto out = platform::openStreamOutput(options.outputPath);
    if (!out) {
        std::cerr << "batonsim: cannot open " << options.outputPath << " for writing" << std::endl;
        return 1;
    }
    // The inputs are opened after the queues they fill, so that they end first.
    MessageQueue fromComputer;
    MessageQueue fromController;
    const auto in = platform::openStreamInput(options.inputPath);
    if (!in) {
        std::cerr << "batonsim: cannot open " << options.inputPath << " for reading" << std::endl;
        return 1;
    }
    std::unique_ptr<platform::MidiInputSource> controller;
    if (!options.fromDevice.empty() && !(controller = openController(options.fromDevice))) {
        return 1;
    }
    SimulatedBaton baton(*out, options.reportMs);
    if (options.beatMs > 0) {
        baton.beatSteadily(options.beatMs, options.beatValue, nowMs());
    }
    CommandInterpreter interpreter(baton);
    in->start(&MessageQueue::received, &fromComputer);
    if (controller) {
        controller->start(&MessageQueue::received, &fromController);
        std::cout << "batonsim: playing the baton from " << options.fromDevice << std::endl;
    }
    std::cout << "batonsim: reading " << options.inputPath << ", writing " << options.outputPath
              << "; type help for commands" << std::endl;
    if (options.keys) {
        KeyboardBaton keys(baton, interpreter, options.beatValue);
        std::cout << "batonsim: " << KeyboardBaton::kKeyHelp << std::endl;
        return play(baton, fromComputer, fromController, options.controls, keys,
                    platform::Console::standardInput());
    }
    CommandInput commands(interpreter);
    return play(baton, fromComputer, fromController, options.controls, commands,
                platform::Console::standardLines());
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorOptions options;
    if (const std::optional<int> status = options.parse(argc, argv)) {
        return *status;
    }
    return run(options);
}
