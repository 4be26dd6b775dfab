#include "conductor/lead/JackTransportLead.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTicksPerBeat = 1920.0;
constexpr float kBeatType = 4.0f;
constexpr double kMsPerMinute = 60000.0;

}  // namespace

// The JACK client and what its timebase callback reads. The callback runs on JACK's process
// thread: it takes the anchor only when the lock is free at once, and otherwise keeps the one
// it had, so the conductor never holds JACK's cycle up.
struct JackTransportLead::Client {
    jack_client_t* jack = nullptr;
    std::mutex lock;
    Anchor shared;
    Anchor seen;

    // Deactivated while its timebase callback is still set: libjack ends the client's process
    // thread at deactivation only when a callback needs it, so a timebase released first left
    // that thread running into the closed client (a crash at exit). Deactivation gives up the
    // timebase too.
    ~Client() {
        if (jack != nullptr) {
            jack_transport_stop(jack);
            jack_deactivate(jack);
            jack_client_close(jack);
        }
    }

    double sampleRate() const { return static_cast<double>(jack_get_sample_rate(jack)); }

    static void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int,
                         void* argument) {
        static_cast<Client*>(argument)->fill(*pos);
    }

    void fill(jack_position_t& pos) {
        if (lock.try_lock()) {
            seen = shared;
            lock.unlock();
        }
        double into = 0;
        if (seen.running && seen.framesPerBeat > 0) {
            into = (static_cast<double>(pos.frame) - seen.frame) / seen.framesPerBeat;
            into = std::clamp(into, 0.0, (kTicksPerBeat - 1) / kTicksPerBeat);
        }
        pos.valid = JackPositionBBT;
        pos.bar = seen.bar;
        pos.beat = seen.beatInBar + 1;
        pos.tick = static_cast<int32_t>(into * kTicksPerBeat);
        pos.beats_per_bar = static_cast<float>(seen.beatsPerBar);
        pos.beat_type = kBeatType;
        pos.ticks_per_beat = kTicksPerBeat;
        pos.beats_per_minute = seen.beatsPerMinute;
        pos.bar_start_tick = static_cast<double>(seen.bar - 1) * seen.beatsPerBar * kTicksPerBeat;
    }
};

std::unique_ptr<JackTransportLead> JackTransportLead::open(std::string& error) {
    auto client = std::make_unique<Client>();
    client->jack = jack_client_open("conductor-transport", JackNoStartServer, nullptr);
    if (client->jack == nullptr) {
        error = "no JACK server is running; start one (jackd, or your desktop's) first";
        return nullptr;
    }
    // Unconditionally: the performer asked this program to lead.
    if (jack_set_timebase_callback(client->jack, 0, &Client::timebase, client.get()) != 0 ||
        jack_activate(client->jack) != 0) {
        error = "the JACK server refused the transport's timebase";
        return nullptr;
    }
    return std::unique_ptr<JackTransportLead>(new JackTransportLead(std::move(client)));
}

JackTransportLead::JackTransportLead(std::unique_ptr<Client> client) : client(std::move(client)) {}

JackTransportLead::~JackTransportLead() = default;

void JackTransportLead::setAnchor(const Anchor& next) {
    std::lock_guard<std::mutex> guard(client->lock);
    client->shared = next;
}

void JackTransportLead::started(const Position& at) {
    bars.start(at);
    Anchor anchor;
    anchor.framesPerBeat = msPerBeat / 1000.0 * client->sampleRate();
    // Frames as if the beats before the start had been played at the tempo led now, so that a
    // program that follows frames rather than bars lands at the same place.
    anchor.frame = at.fileBeat * anchor.framesPerBeat;
    anchor.bar = bars.bar();
    anchor.beatsPerMinute = kMsPerMinute / msPerBeat;
    setAnchor(anchor);
    jack_transport_locate(client->jack, static_cast<jack_nframes_t>(anchor.frame));
    jack_transport_start(client->jack);
}

void JackTransportLead::beat(const Beat& beat) {
    bars.beat(beat.position);
    if (beat.msPerBeat > 0) {
        msPerBeat = beat.msPerBeat;
    }
    Anchor anchor;
    anchor.frame = static_cast<double>(jack_get_current_transport_frame(client->jack));
    anchor.bar = bars.bar();
    anchor.beatInBar = bars.beatInBar();
    anchor.beatsPerBar = bars.beatsPerBar();
    anchor.framesPerBeat = msPerBeat / 1000.0 * client->sampleRate();
    anchor.beatsPerMinute = kMsPerMinute / msPerBeat;
    anchor.running = true;
    setAnchor(anchor);
}

void JackTransportLead::stopped() {
    jack_transport_stop(client->jack);
    std::lock_guard<std::mutex> guard(client->lock);
    client->shared.running = false;
}
