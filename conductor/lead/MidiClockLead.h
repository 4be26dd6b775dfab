#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "conductor/lead/Lead.h"

class MidiSender;

// MIDI Beat Clock at the tempo led, 24 clocks a beat, with Start, Stop, Continue and Song
// Position Pointer, for drum machines and sequencers. It never runs ahead of the score: the
// clocks of a beat go out over the time the beat is expected to last, the next beat's first
// clock only once the player passes that beat, so the clock waits where playback waits. A
// strike that comes before the clocks of the beat are out leaves them to be spread over the
// beat it starts, never sent in a burst.
//
// The clocks go out on a thread of their own that sleeps until each one is due: a clock every
// 20 ms at 120 bpm wants a timing finer than the main loop's millisecond due times, and must
// keep going while the main loop stands still in a prompt.
class MidiClockLead : public Lead {
  public:
    static constexpr int kClocksPerBeat = 24;

    // The output must be open; from now on only this lead sends on it.
    explicit MidiClockLead(MidiSender& output);
    // Stops the clock, as finish does.
    ~MidiClockLead() override;

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;
    // A Stop when the clock runs, then the thread ends; nothing is sent afterwards. Every way
    // out of the program passes here.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;

    void run();
    // Under the lock: what waits to be sent at once, or a clock when one is due by now; the
    // moment the next clock is due otherwise.
    bool takeDue(std::vector<std::uint8_t>& bytes, Clock::time_point& wakeAt);
    Clock::time_point clockDue(std::int64_t clock) const;
    void queue(std::initializer_list<std::uint8_t> bytes) { urgent.insert(urgent.end(), bytes); }

    MidiSender& output;
    std::mutex lock;
    std::condition_variable wake;
    bool quit = false;
    bool running = false;
    // System messages to send before the next clock, in order.
    std::vector<std::uint8_t> urgent;
    // The file's beat at the start, and the clocks sent since it.
    int startBeat = 0;
    std::int64_t sent = 0;
    // The clocks to have sent by the end of the beat being played, spread evenly from
    // spanFirst (the count sent when the beat began) over spanLength from spanStart.
    std::int64_t target = 0;
    std::int64_t spanFirst = 0;
    Clock::time_point spanStart;
    Clock::duration spanLength{};
    Clock::time_point lastSent;
    double msPerBeat = 500.0;
    std::thread sender;
};
