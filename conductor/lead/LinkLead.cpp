#include "conductor/lead/LinkLead.h"

#include <ableton/Link.hpp>
#include <atomic>
#include <cmath>

#include "toolkit/platform/LoopWakeup.h"

namespace {

// The tempo a session of the conductor's own shows before a beat has set one.
constexpr double kQuietTempo = 120.0;
constexpr double kMsPerMinute = 60000.0;

}  // namespace

struct LinkLead::Session {
    // Set on Link's thread when peers come or go: the next beat tells them whether the score
    // plays, since a state said before they joined does not reach them. Declared first, so
    // that it outlives the Link whose thread sets it.
    std::atomic<bool> peersChanged{false};
    ableton::Link link{kQuietTempo};

    // The session state, changed by the caller and committed.
    template <typename Change>
    void commit(Change change) {
        auto state = link.captureAppSessionState();
        change(state, link.clock().micros());
        link.commitAppSessionState(state);
    }
};

LinkLead::LinkLead(bool follow) : session(std::make_unique<Session>()), follow(follow) {
    session->link.enableStartStopSync(true);
    Session* const shared = session.get();
    // The main loop wakes to show the peers on the measure line at once.
    platform::LoopWakeup& wakeup = platform::LoopWakeup::shared();
    shared->link.setNumPeersCallback([shared, &wakeup](std::size_t) {
        shared->peersChanged = true;
        wakeup.raise();
    });
    // Joining a running session takes its timeline, tempo included; nothing of ours is proposed
    // before a beat leads (a follower never proposes).
    session->link.enable(true);
}

bool LinkLead::networkUp() {
    return !ableton::platforms::posix::ScanIpIfAddrs{}().empty();
}

LinkLead::~LinkLead() {
    leave();
}

void LinkLead::leave() {
    if (session != nullptr) {
        session->link.enable(false);
        session.reset();
    }
}

void LinkLead::started(const Position& at) {
    bars.start(at);
    startBeat = at.fileBeat;
    beatsSinceStart = 0;
    setPlaying(true);
}

void LinkLead::stopped() {
    setPlaying(false);
}

void LinkLead::setPlaying(bool isPlaying) {
    playing = isPlaying;
    session->commit([&](auto& state, auto now) { state.setIsPlaying(playing, now); });
}

double LinkLead::timelineBeat(int quantum) const {
    const double place = bars.beatInBar() % quantum;
    const double counted = beatsSinceStart;
    double shift = std::fmod(place - counted, quantum);
    if (shift > quantum / 2.0) {
        shift -= quantum;
    } else if (shift < -quantum / 2.0) {
        shift += quantum;
    }
    return counted + shift;
}

void LinkLead::beat(const Beat& beat) {
    bars.beat(beat.position);
    beatsSinceStart = beat.position.fileBeat - startBeat;
    if (follow && !beat.struck) {
        return;
    }
    const int quantum = bars.beatsPerBar();
    const double value = timelineBeat(quantum);
    session->commit([&](auto& state, auto now) {
        if (beat.msPerBeat > 0) {
            state.setTempo(kMsPerMinute / beat.msPerBeat, now);
        }
        state.forceBeatAtTime(value, now, quantum);
        if (session->peersChanged.exchange(false) || state.isPlaying() != playing) {
            state.setIsPlaying(playing, now);
        }
    });
}

int LinkLead::peers() const {
    return session != nullptr ? static_cast<int>(session->link.numPeers()) : 0;
}

double LinkLead::sessionBpm() const {
    return session != nullptr ? session->link.captureAppSessionState().tempo() : 0;
}

double LinkLead::sessionMsPerBeat() const {
    if (!follow || session == nullptr) {
        return 0;
    }
    return kMsPerMinute / session->link.captureAppSessionState().tempo();
}
