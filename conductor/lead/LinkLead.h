#pragma once

#include <memory>

#include "conductor/lead/BarCounter.h"
#include "conductor/lead/Lead.h"

// An Ableton Link session led by the conductor, joined as the program starts, so that peers
// see it at once and a session already running keeps its tempo until the first beat leads:
// each accepted beat sets the session's tempo
// from the interval conducted and moves its beat timeline so that the beat falls now, with the
// score's beats per bar as the quantum; a start puts a bar line on its first beat; playing and
// stopped are the session's start/stop state. Only the beats propose a tempo, once each, and a
// tempo another peer proposes is never sent back. When following (--link-follow), the beats
// that the clock rather than a strike releases leave the session alone, and the score takes
// its tempo from the session instead.
class LinkLead : public Lead {
  public:
    explicit LinkLead(bool follow);
    ~LinkLead() override;

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;

    // The session's tempo as the milliseconds of a beat; 0 while not following or once left.
    double sessionMsPerBeat() const;
    // Whether the machine has a network that Link can find peers on (an interface up with an
    // address, loopback included).
    static bool networkUp();
    // The peers in the session besides this one, and its tempo; 0 once left.
    int peers() const;
    double sessionBpm() const;
    // Leaves the session and ends Link's threads, while the program's static objects (the
    // network library's error categories among them) still stand: a Link ended by a global's
    // destructor would use them after they are gone.
    void leave();

  private:
    struct Session;
    // The value of the beat in the session's timeline: the beats counted since the start,
    // moved to the nearest one whose place in the quantum is the beat's place in its bar.
    double timelineBeat(int quantum) const;
    void setPlaying(bool isPlaying);

    std::unique_ptr<Session> session;
    const bool follow;
    BarCounter bars;
    int startBeat = 0;
    int beatsSinceStart = 0;
    bool playing = false;
};
