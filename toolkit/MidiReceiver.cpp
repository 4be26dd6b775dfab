/*
 * Takes short messages from one input device and queues them until the program collects them. The
 * device's callback unpacks a message, filters and inserts it; getCount(), peek() and extract()
 * then read the same queue. Each of these holds the mutex for a single operation, so a count can
 * be out of date by the next call. open() picks the device and start() sets the zero point that
 * inputTime() counts from.
 */
#include "toolkit/MidiReceiver.h"

#include <cstdlib>
#include <iostream>

#include "toolkit/TraceItem.h"
#include "toolkit/platform/ConsoleOutput.h"
#include "toolkit/platform/MillisecondCounter.h"

namespace {

constexpr std::uint8_t kActiveSensing = 0xFE;

// What a queue operation that could not get the mutex hands back: no message.
constexpr TimedMessage kNoMessage{0, 0, 0, 0, 0};

}  // namespace

MidiReceiver::MidiReceiver(const PortOptions& options)
    : options(options),
      mutex(platform::QueueMutex::shared()),
      startedAt(platform::millisecondCounter()) {
    queue.setSize(kQueueCapacity);
}

// Closing first ends the input thread, so no callback can reach the queue once it is freed.
MidiReceiver::~MidiReceiver() {
    close();
}

// Does nothing without an open device, so open() and the destructor can both call it at any time.
void MidiReceiver::close() {
    if (handle == nullptr) {
        return;
    }
    platform::midiInReset(handle);
    platform::midiInClose(handle);
    handle = nullptr;
    port = platform::kNoDevice;
}

void MidiReceiver::open(int device) {
    close();
    const int count = platform::midiInGetNumDevs();
    // With no devices the count is 0 and every number is refused; as close() has already run, a
    // failed open leaves no port open.
    if (device < 0 || device >= count) {
        std::cerr << "Error: MIDI input device " << device << " is out of range: 0.." << count - 1
                  << std::endl;
        if (options.exitOnBadDevice) {
            std::exit(1);
        }
        reportOpenFailure(device);
        return;
    }
    if (platform::midiInOpen(&handle, device, &MidiReceiver::driverCallback, this) != 0) {
        // Whatever the failed open left here must not reach close(), which takes any non-null
        // handle for an open device.
        handle = nullptr;
        reportOpenFailure(device);
        std::cerr << "MIDI input device " << device << " = " << platform::midiInGetName(device)
                  << " cannot be opened: " << platform::midiLastOpenError() << std::endl;
        return;
    }
    port = device;
}

void MidiReceiver::reportOpenFailure(int device) {
    std::cerr << options.inputOpenFailure << device << std::endl;
}

// The device counts from its start too; the two readings of the clock lie well within a
// millisecond of each other.
int MidiReceiver::start() {
    startedAt = platform::millisecondCounter();
    return platform::midiInStart(handle);
}

// Narrowing to 32 bits makes the value wrap to 0 after 2^32 milliseconds, about 49.7 days.
std::uint32_t MidiReceiver::inputTime() const {
    return static_cast<std::uint32_t>(platform::millisecondCounter() - startedAt.load());
}

int MidiReceiver::stop() {
    return platform::midiInStop(handle);
}

template <typename Operation>
void MidiReceiver::withQueue(Operation operation) {
    if (!mutex.wait(options.queueWaitMs)) {
        std::cerr << "Error waiting for mutex in MIDI input" << std::endl;
        return;
    }
    operation();
    mutex.release();
}

int MidiReceiver::getCount() {
    int count = 0;
    withQueue([&] { count = queue.getCount(); });
    return count;
}

TimedMessage MidiReceiver::extract() {
    TimedMessage message = kNoMessage;
    withQueue([&] { message = queue.extract(); });
    return message;
}

TimedMessage MidiReceiver::peek(int index) {
    TimedMessage message = kNoMessage;
    withQueue([&] { message = queue.element(index); });
    return message;
}

void MidiReceiver::insert(const TimedMessage& message) {
    withQueue([&] {
        // Checked under the same hold of the mutex as the insert, so no other thread can take the
        // last place in between: with 1024 waiting, the next message only raises drops.
        if (queue.getCount() < kQueueCapacity) {
            queue.insert(message);
        } else {
            ++drops;
        }
    });
}

void MidiReceiver::driverCallback(void* instance, std::uint32_t message, std::uint32_t timestamp) {
    static_cast<MidiReceiver*>(instance)->receive(TimedMessage::fromPacked(timestamp, message));
}

void MidiReceiver::receive(const TimedMessage& message) {
    if (options.dropActiveSensing && message.status == kActiveSensing) {
        return;
    }
    insert(message);
    // A message that a full queue dropped is traced all the same, since insert() does not report
    // it.
    if (trace.load() == 1) {
        platform::writeConsoleItem(
            traceItem('[', message.status, message.data1, message.data2, ']'));
    }
}
