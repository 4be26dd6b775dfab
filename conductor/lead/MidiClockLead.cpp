#include "conductor/lead/MidiClockLead.h"

#include <algorithm>

#include "toolkit/MidiSender.h"

namespace {

constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kSongPosition = 0xF2;
// The song position counts sixteenth notes, four a beat, in 14 bits.
constexpr int kSixteenthsPerBeat = 4;
constexpr int kLargestSongPosition = 0x3FFF;

}  // namespace

MidiClockLead::MidiClockLead(MidiSender& output) : output(output), sender([this] { run(); }) {}

MidiClockLead::~MidiClockLead() {
    finish();
}

void MidiClockLead::started(const Position& at) {
    std::lock_guard<std::mutex> guard(lock);
    if (running) {
        // A device takes a new song position only while stopped.
        queue({kStop});
    }
    const int position = std::clamp(at.fileBeat * kSixteenthsPerBeat, 0, kLargestSongPosition);
    queue({kSongPosition, static_cast<std::uint8_t>(position & 0x7F),
           static_cast<std::uint8_t>(position >> 7)});
    queue({at.fileBeat == 0 ? kStart : kContinue});
    running = true;
    startBeat = at.fileBeat;
    sent = 0;
    target = 0;
    wake.notify_one();
}

void MidiClockLead::beat(const Beat& beat) {
    std::lock_guard<std::mutex> guard(lock);
    if (!running) {
        return;
    }
    if (beat.msPerBeat > 0) {
        msPerBeat = beat.msPerBeat;
    }
    const bool early = sent < target;
    target = std::int64_t{beat.position.fileBeat - startBeat + 1} * kClocksPerBeat;
    spanFirst = sent;
    spanLength = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(msPerBeat));
    spanStart = Clock::now();
    // A beat that comes on time has its first clock now; one that comes early, with clocks of
    // the beat before still owed, keeps them apart from the clock just sent. A beat whose
    // clocks are all out already (the same beat again, or one before it) asks for none.
    if (early && sent > 0 && target > spanFirst) {
        spanStart = std::max(spanStart, lastSent + spanLength / (target - spanFirst));
    }
    wake.notify_one();
}

void MidiClockLead::stopped() {
    std::lock_guard<std::mutex> guard(lock);
    if (running) {
        queue({kStop});
        running = false;
    }
    wake.notify_one();
}

void MidiClockLead::finish() {
    if (!sender.joinable()) {
        return;
    }
    stopped();
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_one();
    sender.join();
}

MidiClockLead::Clock::time_point MidiClockLead::clockDue(std::int64_t clock) const {
    const std::int64_t clocks = target - spanFirst;
    return spanStart + spanLength * (clock - spanFirst) / clocks;
}

bool MidiClockLead::takeDue(std::vector<std::uint8_t>& bytes, Clock::time_point& wakeAt) {
    bytes.swap(urgent);
    if (!bytes.empty()) {
        return true;
    }
    if (!running || sent >= target) {
        wakeAt = Clock::time_point::max();
        return false;
    }
    // A thread that a busy machine held back catches up at twice the rate at most, never in a
    // burst.
    const Clock::duration spacing = spanLength / (target - spanFirst);
    wakeAt = std::max(clockDue(sent), lastSent + spacing / 2);
    const Clock::time_point now = Clock::now();
    if (now < wakeAt) {
        return false;
    }
    bytes.push_back(kClock);
    ++sent;
    lastSent = now;
    return true;
}

void MidiClockLead::run() {
    std::vector<std::uint8_t> bytes;
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
        Clock::time_point wakeAt;
        if (takeDue(bytes, wakeAt)) {
            // Sent outside the lock, so that a slow device never holds the player up.
            guard.unlock();
            for (std::size_t i = 0; i < bytes.size(); i += bytes[i] == kSongPosition ? 3 : 1) {
                const bool position = bytes[i] == kSongPosition;
                output.send(bytes[i], position ? bytes[i + 1] : 0, position ? bytes[i + 2] : 0, 0);
            }
            bytes.clear();
            guard.lock();
            continue;
        }
        if (quit) {
            return;
        }
        if (wakeAt == Clock::time_point::max()) {
            wake.wait(guard);
        } else {
            wake.wait_until(guard, wakeAt);
        }
    }
}
