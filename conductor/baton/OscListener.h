#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conductor/baton/OscBatonMap.h"
#include "shell/NetworkAddress.h"
#include "toolkit/MidiReceiver.h"

class CommandLine;

// OSC from the network plays the baton (--osc-listen [ADDRESS:]PORT, --osc-map FILE): each
// message its map turns into baton reports is queued on the baton's input, stamped on that
// input's clock, and wakes the main loop, as a message from the instrument does. Messages and
// bundles arrive on a thread of the socket's own; whatever cannot be read is dropped and counted.
// The socket is the platform's, not a liblo server: liblo 0.31 binds its servers to every
// interface (its address arguments only pick a multicast group's), and the listener must be on
// the loopback alone unless told otherwise. liblo reads the messages.
class OscListener {
  public:
    explicit OscListener(MidiReceiver& baton);
    ~OscListener();
    OscListener(const OscListener&) = delete;
    OscListener& operator=(const OscListener&) = delete;

    void addOptions(CommandLine& line);
    // Reads the map and listens where asked; nothing without --osc-listen. False after one line
    // on the error stream saying what failed and what to do.
    bool start(const std::string& program);
    // Listens on HOST:PORT with the map as it stands; what is wrong in error when it cannot.
    bool listen(const std::string& host, int port, std::string& error);
    // Adds a rule of the map, as a line of the map file does; what is wrong with it, or empty.
    std::string addRule(const std::string& text) { return map.addRule(text); }
    // One datagram: a message, or a bundle of messages and bundles, acted on as it arrives.
    void take(const std::uint8_t* data, std::size_t size);

    // Datagrams and messages that could not be read, or not as their address takes them.
    int malformedCount() const { return malformed.load(); }
    // Messages to an address that is neither built in nor in the map.
    int unmappedCount() const { return unmapped.load(); }
    // One line on the error stream when anything was ignored, for the performer to see.
    void reportIgnored(const std::string& program) const;

  private:
    struct Socket;  // the network's side, where the build has one

    void takeElement(const std::uint8_t* data, std::size_t size, int depth);
    void takeMessage(const std::uint8_t* data, std::size_t size);

    MidiReceiver& baton;
    OscBatonMap map;
    std::optional<NetworkAddress> listenAddress;
    std::string mapPath;
    std::unique_ptr<Socket> socket;
    std::atomic<int> malformed{0};
    std::atomic<int> unmapped{0};
    // Reused for every message, on the receiving thread alone.
    std::vector<OscBatonMap::Argument> arguments;
    std::vector<OscBatonMap::Report> reports;
};
