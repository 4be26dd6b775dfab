#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "toolkit/MidiReceiver.h"
#include "toolkit/TimedMessage.h"

// Four output devices (files) and two input devices (FIFOs) in a fresh folder, and no system
// devices, for as long as the object lives.
class StreamDeviceSetup {
  public:
    static constexpr int kOutputs = 4;
    static constexpr int kInputs = 2;

    StreamDeviceSetup();

    std::string outputPath(int device) const;
    std::string inputPath(int device) const;
    std::string scratchFile(const std::string& name) const { return folder.file(name); }

    std::vector<std::uint8_t> outputBytes(int device) const;
    // Writes bytes into an input device as an instrument would.
    void play(int device, const std::vector<std::uint8_t>& bytes) const;

  private:
    testsupport::TempDir folder;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv outputs;
    testsupport::ScopedEnv inputs;
};

// Waits until the receiver holds `count` messages, then takes them all out, oldest first.
std::vector<TimedMessage> receiveMessages(MidiReceiver& receiver, int count);

// Status and data bytes of the messages, three to a message, for comparing with what was played.
std::vector<std::uint8_t> messageBytes(const std::vector<TimedMessage>& messages);

// Plays the bytes into input device 0 through a started receiver with its trace on, and checks
// the messages queued (three bytes each) and the trace items printed for them.
void expectReception(const StreamDeviceSetup& devices, const std::vector<std::uint8_t>& played,
                     const std::vector<std::uint8_t>& queued, const std::string& trace,
                     const PortOptions& options = {});
