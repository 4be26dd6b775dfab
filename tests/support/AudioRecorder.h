#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Records what another JACK client plays on two ports, each sample stamped with the server's
// frame count, so that sound and silence can be set against the moments the test acted.
// (jack_rec and jack_capture write files whose first sample has no known moment.) A frame's
// level is the louder of its two samples; levels are in dBFS, 0 for a full-scale sample.
class AudioRecorder {
  public:
    // A client of the server JACK_DEFAULT_SERVER names, room for the seconds given.
    explicit AudioRecorder(int seconds);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    bool connected() const { return client != nullptr; }
    // Records the two output ports from now on, once they can be connected.
    bool listenTo(const std::string& left, const std::string& right);

    int sampleRate() const;
    int periodFrames() const;
    // The frame the server is at this moment.
    jack_nframes_t now() const;
    jack_nframes_t frames(int ms) const;
    double milliseconds(jack_nframes_t frames) const;

    // Waits until the frame has been recorded; false if the time ran out or the room did.
    bool waitUntilRecorded(jack_nframes_t frame) const;
    // The frame after the last one recorded.
    jack_nframes_t recordedEnd() const;
    // The loudest level in [from, to), or minus infinity for silence.
    double peak(jack_nframes_t from, jack_nframes_t to) const;
    // The first frame from `from` on whose level reaches `dbfs`, and the last; none when no
    // recorded frame does.
    std::optional<jack_nframes_t> firstReaching(jack_nframes_t from, double dbfs) const;
    std::optional<jack_nframes_t> lastReaching(jack_nframes_t from, double dbfs) const;

  private:
    // One process cycle's frames, from `start` on, at `offset` in the levels.
    struct Block {
        jack_nframes_t start;
        std::size_t offset;
        jack_nframes_t count;
    };

    static int process(jack_nframes_t count, void* recorder);
    void record(jack_nframes_t count);
    // Calls the visit with every recorded frame from `from` on and its level, in order, until
    // the visit returns false.
    template <typename Visit>
    void eachFrame(jack_nframes_t from, Visit visit) const;
    // The same with every recorded frame from `from` on whose level reaches `dbfs`.
    template <typename Visit>
    void eachReaching(jack_nframes_t from, double dbfs, Visit visit) const;

    jack_client_t* client = nullptr;
    jack_port_t* inputs[2] = {nullptr, nullptr};
    std::vector<float> levels;
    std::vector<Block> blocks;
    // Written by the process thread only, once a block is complete.
    std::atomic<std::size_t> blockCount{0};
    std::atomic<bool> listening{false};
};

}  // namespace testsupport
