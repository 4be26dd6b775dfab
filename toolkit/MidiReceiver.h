#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/PortOptions.h"
#include "toolkit/RingBuffer.h"
#include "toolkit/TimedMessage.h"
#include "toolkit/platform/MidiPlatform.h"
#include "toolkit/platform/QueueMutex.h"

// MIDI input port over one device. The layer's input thread queues each message through
// driverCallback; the console thread takes them out. Both sides hold the shared queue mutex.
class MidiReceiver {
  public:
    static constexpr int kQueueCapacity = 1024;

    explicit MidiReceiver(const PortOptions& options = {});
    ~MidiReceiver();
    MidiReceiver(const MidiReceiver&) = delete;
    MidiReceiver& operator=(const MidiReceiver&) = delete;

    void open(int device);
    int start();
    int stop();

    // When the mutex cannot be had, each of these reports it and gives up for that call: no
    // count, a message with status 0, nothing inserted. The next call tries again.
    int getCount();
    TimedMessage extract();
    TimedMessage peek(int index);
    // A full queue drops the newest arrival and counts it; the queue is never overwritten.
    void insert(const TimedMessage& message);
    // Messages dropped because the queue was full.
    int getDropCount() const { return drops.load(); }
    // The time stamp the device would give a message arriving now, from any thread: messages
    // queued from elsewhere (OSC) so keep the device's clock.
    std::uint32_t inputTime() const;

    int getPort() const { return port; }
    int getTrace() const { return trace.load(); }
    void setTrace(int flag) { trace = flag != 0 ? 1 : 0; }
    void toggleTrace() { trace = trace.load() == 0 ? 1 : 0; }

  private:
    static void driverCallback(void* instance, std::uint32_t message, std::uint32_t timestamp);
    void receive(const TimedMessage& message);
    void close();
    void reportOpenFailure(int device);
    // Runs the operation on the queue while holding the mutex, or reports the failed wait and
    // skips it.
    template <typename Operation>
    void withQueue(Operation operation);

    const PortOptions options;
    RingBuffer<TimedMessage> queue;
    platform::QueueMutex& mutex;
    platform::MidiInHandle handle = nullptr;
    int port = platform::kNoDevice;
    std::atomic<int> trace{0};
    std::atomic<int> drops{0};
    std::atomic<std::int64_t> startedAt;
};
