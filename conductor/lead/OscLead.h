#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conductor/lead/Lead.h"
#include "toolkit/platform/DatagramSocket.h"

// The performance as OSC messages to one receiver (--osc-send [HOST:]PORT), each as it happens:
//   /kovex/piece    s name, i bars, i beats         a score starts
//   /kovex/start    i bar                           playback starts (0 before the first bar)
//   /kovex/beat     i bar, i beat, f bpm, s how     how: struck, predicted or clock; bpm 0
//                                                   while no tempo is known
//   /kovex/strike   i stick, i velocity, i counted  counted 1 when it released a beat or led
//   /kovex/position i stick, i x, i y, i z          at each position report, both sticks
//   /kovex/state    s state                         stopped, playing, waiting, holding, clock
//   /kovex/stop
// Sent from the main loop on a socket that never blocks: a datagram the system cannot take at
// once is dropped, so a receiver that is slow or gone never holds up the music. liblo lays the
// messages out; its own lo_send is not used, since its socket is a blocking one.
class OscLead : public Lead {
  public:
    // Null, with what is wrong in error, when the host is unknown.
    static std::unique_ptr<OscLead> open(const std::string& host, int port, std::string& error);

    void started(const Position& at) override;
    void beat(const Beat& beat) override;
    void stopped() override;
    void pieceStarted(const std::string& name, const ScoreOutline& outline) override;
    void strike(const Strike& strike) override;
    void sticks(const Sticks& sticks) override;
    void playerState(PlayerState state) override;

  private:
    explicit OscLead(std::unique_ptr<platform::DatagramSocket> socket);
    // Sends the message the types and values make, as lo_message_add takes them.
    template <typename... Values>
    void send(const char* path, const char* types, Values... values);

    std::unique_ptr<platform::DatagramSocket> socket;
    std::vector<std::uint8_t> datagram;
};
