/*
 * Turns each call from the player into OSC messages: the caller's values go with a fixed path and
 * type string to send, which has liblo lay them out and passes the bytes to the socket. Open is
 * the only way to get an instance, so a lead always has a socket aimed at its receiver.
 */
#include "conductor/lead/OscLead.h"

#include <lo/lo.h>

#include "conductor/score/ScoreOutline.h"

namespace {

constexpr double kMsPerMinute = 60000.0;

}  // namespace

std::unique_ptr<OscLead> OscLead::open(const std::string& host, int port, std::string& error) {
    auto socket = platform::DatagramSocket::aim(host, port, error);
    // The constructor is private, which std::make_unique could not reach, hence the plain new.
    return socket ? std::unique_ptr<OscLead>(new OscLead(std::move(socket))) : nullptr;
}

OscLead::OscLead(std::unique_ptr<platform::DatagramSocket> socket) : socket(std::move(socket)) {}

// liblo builds and lays out the message; the datagram goes out on the socket, which never waits.
template <typename... Values>
void OscLead::send(const char* path, const char* types, Values... values) {
    lo_message message = lo_message_new();
    // The values pass through a C variadic call, so the compiler does not check them: types needs
    // one letter for each value, of the matching kind. A message that liblo refuses is not sent,
    // only freed.
    if (lo_message_add(message, types, values...) == 0) {
        std::size_t size = lo_message_length(message, path);
        datagram.resize(size);
        lo_message_serialise(message, path, datagram.data(), &size);
        socket->send(datagram.data(), size);
    }
    lo_message_free(message);
}

void OscLead::pieceStarted(const std::string& name, const ScoreOutline& outline) {
    send("/kovex/piece", "sii", name.c_str(), outline.bars(), outline.beatCount());
}

void OscLead::started(const Position& at) {
    send("/kovex/start", "i", at.measure);
}

void OscLead::beat(const Beat& beat) {
    const char* how = beat.struck ? "struck" : beat.predicted ? "predicted" : "clock";
    // 500 ms a beat gives 120 bpm; the test keeps an unknown length of 0 out of the division.
    const double bpm = beat.msPerBeat > 0 ? kMsPerMinute / beat.msPerBeat : 0.0;
    send("/kovex/beat", "iifs", beat.bar, beat.beatInBar, static_cast<float>(bpm), how);
}

void OscLead::strike(const Strike& strike) {
    send("/kovex/strike", "iii", strike.stick, strike.velocity, strike.counted ? 1 : 0);
}

void OscLead::sticks(const Sticks& sticks) {
    for (int stick = 0; stick < 2; ++stick) {
        send("/kovex/position", "iiii", stick + 1, sticks.x[stick], sticks.y[stick],
             sticks.z[stick]);
    }
}

void OscLead::playerState(PlayerState state) {
    send("/kovex/state", "s", Lead::stateName(state));
}

void OscLead::stopped() {
    send("/kovex/stop", "");
}
