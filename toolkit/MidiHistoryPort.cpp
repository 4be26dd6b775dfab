/*
 * Sorts incoming messages into a queue of note-ons and a short history of values for each
 * controller on each channel. poll() empties the waiting input through process(), which drops
 * other kinds, so the histories are only as fresh as the last poll.
 */
#include "toolkit/MidiHistoryPort.h"

namespace {

constexpr int kControllerHistory = 10;

}  // namespace

MidiHistoryPort::MidiHistoryPort(const PortOptions& options) : MidiInOut(options) {
    noteOns.setSize(kQueueCapacity);
    for (auto& channel : controllers) {
        for (RingBuffer<std::uint8_t>& ring : channel) {
            ring.setSize(kControllerHistory);
            // Zeroes the storage, so that a slot not yet written reads as 0.
            for (int i = 0; i < kControllerHistory; ++i) {
                ring.element(i) = 0;
            }
        }
    }
}

void MidiHistoryPort::poll() {
    while (getCount() > 0) {
        process(extract());
    }
}

void MidiHistoryPort::process(const TimedMessage& message) {
    switch (message.status & 0xF0) {
        // The velocity is not examined, so a 0x90 with velocity 0 is queued too.
        case 0x90:
            noteOns.insert(message);
            break;
        case 0xB0:
            controllerHistory(message.status & 0x0F, message.data1).insert(message.data2);
            break;
        default:
            break;
    }
}

// Reduced like every channel and data byte, so that no number can index past the table.
RingBuffer<std::uint8_t>& MidiHistoryPort::controllerHistory(int channel, int controller) {
    // Numbers wrap: channel 16 lands on 0.
    return controllers[channel & 0x0F][controller & 0x7F];
}
