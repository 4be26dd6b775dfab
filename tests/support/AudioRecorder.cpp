/*
 * Captures two JACK ports into memory and answers questions about loudness by server frame. The
 * constructor sizes the storage and activates the client, listenTo() connects the ports and lets
 * recording begin, and from then on JACK's process thread appends one block of levels for each
 * cycle that fits. Readers look only at the blocks that blockCount has published, so the two sides
 * need no lock. The level searches go through eachFrame(), which turns a position in the levels
 * back into a frame number.
 */
#include "tests/support/AudioRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "tests/support/TestSupport.h"

namespace testsupport {

namespace {

// A cycle is never shorter than this, so the blocks cannot run out before the levels do.
constexpr std::size_t kShortestPeriod = 16;

// Amplitude for a level in dBFS: 0 gives 1.0 and -20 gives 0.1.
float linear(double dbfs) {
    return static_cast<float>(std::pow(10.0, dbfs / 20.0));
}

}  // namespace

AudioRecorder::AudioRecorder(int seconds) {
    client = jack_client_open("recorder", JackNoStartServer, nullptr);
    if (client == nullptr) {
        return;
    }
    inputs[0] = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Sized before activation, so that the process thread allocates nothing and the storage stays
    // in place while others read it. At 48,000 Hz, 10 seconds take 480,000 levels and 30,001
    // blocks.
    levels.resize(static_cast<std::size_t>(seconds) * jack_get_sample_rate(client));
    blocks.resize(levels.size() / kShortestPeriod + 1);
    jack_set_process_callback(client, &AudioRecorder::process, this);
    if (inputs[0] == nullptr || inputs[1] == nullptr || jack_activate(client) != 0) {
        // A half-made client is dropped, so connected() tells of the failure and the destructor
        // has nothing left to close.
        jack_client_close(client);
        client = nullptr;
    }
}

AudioRecorder::~AudioRecorder() {
    if (client != nullptr) {
        // Ends the callbacks while the vectors they write to still exist, since members are
        // destroyed after this body.
        jack_client_close(client);
    }
}

bool AudioRecorder::listenTo(const std::string& left, const std::string& right) {
    // A client's ports can be connected only once it is active, a moment after they appear.
    const auto join = [&](const std::string& source, jack_port_t* input) {
        const int result = jack_connect(client, source.c_str(), jack_port_name(input));
        // A retry after only the left port was joined finds it connected already, which must count
        // as success.
        return result == 0 || result == EEXIST;
    };
    listening = connected() && testsupport::waitFor(
                                   [&] { return join(left, inputs[0]) && join(right, inputs[1]); });
    return listening;
}

int AudioRecorder::process(jack_nframes_t count, void* recorder) {
    static_cast<AudioRecorder*>(recorder)->record(count);
    return 0;
}

void AudioRecorder::record(jack_nframes_t count) {
    const std::size_t done = blockCount.load(std::memory_order_relaxed);
    const std::size_t offset = done == 0 ? 0 : blocks[done - 1].offset + blocks[done - 1].count;
    // A cycle that does not fit whole is left out, never stored in part.
    if (!listening || done == blocks.size() || offset + count > levels.size()) {
        return;
    }
    const auto* left = static_cast<const float*>(jack_port_get_buffer(inputs[0], count));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(inputs[1], count));
    for (jack_nframes_t i = 0; i < count; ++i) {
        levels[offset + i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    }
    blocks[done] = {jack_last_frame_time(client), offset, count};
    // Comes last: the release makes the levels and the block visible to a reader that loads the
    // new count with acquire.
    blockCount.store(done + 1, std::memory_order_release);
}

int AudioRecorder::sampleRate() const {
    return static_cast<int>(jack_get_sample_rate(client));
}

int AudioRecorder::periodFrames() const {
    return static_cast<int>(jack_get_buffer_size(client));
}

jack_nframes_t AudioRecorder::now() const {
    return jack_frame_time(client);
}

// Widened before multiplying: 60,000 ms at 48,000 Hz is 2,880,000,000, too large for a 32-bit int,
// before the division gives 2,880,000 frames.
jack_nframes_t AudioRecorder::frames(int ms) const {
    return static_cast<jack_nframes_t>(static_cast<long long>(ms) * sampleRate() / 1000);
}

double AudioRecorder::milliseconds(jack_nframes_t frames) const {
    return frames * 1000.0 / sampleRate();
}

jack_nframes_t AudioRecorder::recordedEnd() const {
    const std::size_t done = blockCount.load(std::memory_order_acquire);
    return done == 0 ? 0 : blocks[done - 1].start + blocks[done - 1].count;
}

bool AudioRecorder::waitUntilRecorded(jack_nframes_t frame) const {
    return testsupport::waitFor([&] { return recordedEnd() >= frame; });
}

template <typename Visit>
void AudioRecorder::eachFrame(jack_nframes_t from, Visit visit) const {
    const std::size_t done = blockCount.load(std::memory_order_acquire);
    for (std::size_t b = 0; b < done; ++b) {
        const Block& block = blocks[b];
        for (jack_nframes_t i = 0; i < block.count; ++i) {
            if (block.start + i >= from && !visit(block.start + i, levels[block.offset + i])) {
                return;
            }
        }
    }
}

double AudioRecorder::peak(jack_nframes_t from, jack_nframes_t to) const {
    float loudest = 0;
    eachFrame(from, [&](jack_nframes_t frame, float level) {
        if (frame >= to) {
            return false;
        }
        loudest = std::max(loudest, level);
        return true;
    });
    return loudest > 0 ? 20 * std::log10(loudest) : -std::numeric_limits<double>::infinity();
}

template <typename Visit>
void AudioRecorder::eachReaching(jack_nframes_t from, double dbfs, Visit visit) const {
    const float threshold = linear(dbfs);
    // Quiet frames return true to keep the walk going, so only a loud one lets the visit decide to
    // stop.
    eachFrame(from,
              [&](jack_nframes_t frame, float level) { return level < threshold || visit(frame); });
}

std::optional<jack_nframes_t> AudioRecorder::firstReaching(jack_nframes_t from, double dbfs) const {
    std::optional<jack_nframes_t> first;
    eachReaching(from, dbfs, [&](jack_nframes_t frame) {
        first = frame;
        return false;
    });
    return first;
}

std::optional<jack_nframes_t> AudioRecorder::lastReaching(jack_nframes_t from, double dbfs) const {
    std::optional<jack_nframes_t> last;
    eachReaching(from, dbfs, [&](jack_nframes_t frame) {
        last = frame;
        return true;
    });
    return last;
}

}  // namespace testsupport
