#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A program of the test's own on the running JACK server (JACK_DEFAULT_SERVER): a client with a
// MIDI port that takes what others send it ("client:port") and one that sends, each made only
// when named. Its cycles only copy messages to and from ring buffers, so however slow the test,
// the client keeps up with the server. Closed with the client, never by unregistering a port.
class JackMidiPeer {
  public:
    using Bytes = std::vector<unsigned char>;

    JackMidiPeer(const std::string& client, const std::string& inputPort,
                 const std::string& outputPort = "");
    ~JackMidiPeer();
    JackMidiPeer(const JackMidiPeer&) = delete;
    JackMidiPeer& operator=(const JackMidiPeer&) = delete;

    // Whether the client and its ports came up.
    bool ready() const { return active; }
    // Sends one message in the next cycle.
    void send(const Bytes& message);
    // The next message that reached the input port; empty when none comes in the time.
    Bytes nextMessage(int timeoutMs = 20000);
    // From now on each cycle takes this long, as a busy client's would.
    void slowCycles(std::chrono::microseconds work) { cycleWork = work; }

  private:
    static int process(jack_nframes_t frames, void* self);
    void receive(jack_nframes_t frames);
    void transmit(jack_nframes_t frames);

    jack_ringbuffer_t* const received;
    jack_ringbuffer_t* const sending;
    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    jack_port_t* output = nullptr;
    bool active = false;
    std::atomic<std::chrono::microseconds> cycleWork{std::chrono::microseconds(0)};
};

}  // namespace testsupport
