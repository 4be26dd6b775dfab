#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "conductor/lead/BarCounter.h"
#include "conductor/lead/Lead.h"

// JACK's transport, with the conductor as its timebase master: bar, beat and tick from the
// score's measures and beats, beats per bar as its Measure events show them (a beat being a
// quarter note: a score does not say otherwise), the tempo led; rolling while the score plays,
// stopped otherwise, and moved to the start's place at each start. Between beats the tick runs
// on at the tempo led, and stops at the end of the beat until the player passes the next one.
class JackTransportLead : public Lead {
  public:
    // Null after one line in `error` when no JACK server runs or another master holds the
    // transport.
    static std::unique_ptr<JackTransportLead> open(std::string& error);
    // Stops the transport and gives up the timebase.
    ~JackTransportLead() override;

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;

  private:
    struct Client;
    // Where the transport's beat stands: at `frame`, the beat `beatInBar` of `bar` began, and
    // a beat lasts `framesPerBeat`. Held at the beat's start until its first beat is passed.
    struct Anchor {
        double frame = 0;
        int bar = 1;
        int beatInBar = 0;
        int beatsPerBar = BarCounter::kDefaultBeatsPerBar;
        double framesPerBeat = 0;
        double beatsPerMinute = 120.0;
        bool running = false;
    };

    explicit JackTransportLead(std::unique_ptr<Client> client);
    void setAnchor(const Anchor& next);

    std::unique_ptr<Client> client;
    BarCounter bars;
    double msPerBeat = 500.0;
};
