#pragma once

#include <atomic>
#include <boost/lockfree/spsc_queue.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "conductor/lead/Lead.h"
#include "conductor/score/ScoreOutline.h"

// The piece as the view draws it, copied from the player's outline at the piece's start.
struct ViewPiece {
    std::string name;
    int bars = 0;
    std::vector<double> writtenMsPerBeat;
    std::vector<ScoreOutline::Note> notes;
};

// One thing the player told, as it crosses to the view's thread.
struct ViewEvent {
    enum Kind { Piece, Started, Beat, Stopped, Strike, Sticks, State, Loudness, Rig };

    Kind kind = Stopped;
    // Milliseconds since the feed was made.
    double at = 0;
    // Owned by the event until the view's thread takes it.
    ViewPiece* piece = nullptr;
    Lead::Position position;
    Lead::Beat beat;
    Lead::Strike strike;
    Lead::Sticks sticks;
    Lead::PlayerState state = Lead::PlayerState::Stopped;
    Lead::Loudness loudness;
    Lead::Rig rig;
};

// The player's side of the view: what it is told goes into a lock-free queue of fixed size,
// which the view's thread empties. Telling never waits and never takes a lock: when the queue is
// full the event is dropped and counted, and the view catches up from what comes next.
class ViewFeed : public Lead {
  public:
    static constexpr std::size_t kCapacity = 8192;

    ~ViewFeed() override;

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;
    void pieceStarted(const std::string& name, const ScoreOutline& outline) override;
    void strike(const Strike& strike) override;
    void sticks(const Sticks& sticks) override;
    void playerState(PlayerState state) override;
    void loudness(const Loudness& loudness) override;
    void rig(const Rig& rig) override;

    // The view's thread: the oldest event not yet taken, false when there is none.
    bool take(ViewEvent& event);
    // Events the queue had no room for.
    unsigned dropped() const { return droppedCount.load(std::memory_order_relaxed); }

  private:
    template <typename T>
    void push(ViewEvent::Kind kind, T ViewEvent::*field, const T& value);
    void push(ViewEvent event);

    const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    boost::lockfree::spsc_queue<ViewEvent, boost::lockfree::capacity<kCapacity>> queue;
    std::atomic<unsigned> droppedCount{0};
};
