/*
 * Builds the file and FIFO devices that the port tests use and moves bytes through them.
 * Environment variables describe the devices, so the setup must exist before a port opens one.
 * Played bytes enter a FIFO, a receiver turns them into queued messages, and the helpers take
 * those out and flatten them for comparison.
 */
#include "StreamDeviceSetup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "OutputCapture.h"

// The folder is declared first in the class and so is built first; the paths put into the
// variables depend on it.
StreamDeviceSetup::StreamDeviceSetup()
    : api("KOVEX_MIDI_API", "none"),
      outputs("KOVEX_MIDI_OUT", testsupport::streamDevices({{"synth", outputPath(0)},
                                                            {"link", outputPath(1)},
                                                            {"baton", outputPath(2)},
                                                            {"spare", outputPath(3)}})),
      inputs("KOVEX_MIDI_IN",
             testsupport::streamDevices({{"keys", inputPath(0)}, {"pads", inputPath(1)}})) {
    for (int device = 0; device < kInputs; ++device) {
        testsupport::makeFifo(inputPath(device));
    }
}

std::string StreamDeviceSetup::outputPath(int device) const {
    return folder.file("out" + std::to_string(device) + ".mid");
}

std::string StreamDeviceSetup::inputPath(int device) const {
    return folder.pipePath("in" + std::to_string(device));
}

std::vector<std::uint8_t> StreamDeviceSetup::outputBytes(int device) const {
    return testsupport::readFileBytes(outputPath(device));
}

void StreamDeviceSetup::play(int device, const std::vector<std::uint8_t>& bytes) const {
    testsupport::writeBytes(inputPath(device), bytes);
}

std::vector<TimedMessage> receiveMessages(MidiReceiver& receiver, int count) {
    // A timeout is recorded but does not end the function, so the caller still gets the messages
    // that did arrive.
    EXPECT_TRUE(testsupport::waitFor([&] { return receiver.getCount() >= count; }))
        << "only " << receiver.getCount() << " of " << count << " messages arrived";
    std::vector<TimedMessage> messages;
    while (receiver.getCount() > 0) {
        messages.push_back(receiver.extract());
    }
    return messages;
}

std::vector<std::uint8_t> messageBytes(const std::vector<TimedMessage>& messages) {
    std::vector<std::uint8_t> bytes;
    for (const TimedMessage& message : messages) {
        // Time and data3 are left out, since time stamps differ from run to run.
        bytes.insert(bytes.end(), {message.status, message.data1, message.data2});
    }
    return bytes;
}

void expectReception(const StreamDeviceSetup& devices, const std::vector<std::uint8_t>& played,
                     const std::vector<std::uint8_t>& queued, const std::string& trace,
                     const PortOptions& options) {
    // Declared before the receiver, the capture is destroyed after it and covers everything the
    // receiver prints.
    OutputCapture out(STDOUT_FILENO, devices.scratchFile("trace"));
    MidiReceiver receiver(options);
    receiver.open(0);
    // The trace goes on before the start, or the first items could pass unprinted.
    receiver.setTrace(1);
    ASSERT_EQ(receiver.start(), 0);
    devices.play(0, played);
    const int count = static_cast<int>(queued.size() / 3);
    EXPECT_EQ(messageBytes(receiveMessages(receiver, count)), queued);
    // Messages can be queued before their trace is printed, so this waits for the text. The
    // comparison after it reports any difference.
    testsupport::waitFor([&] { return out.text() == trace; });
    EXPECT_EQ(out.text(), trace);
}
