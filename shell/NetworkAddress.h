#pragma once

#include <optional>
#include <string>

// Where a program listens or sends on the network, as an option gives it: HOST:PORT, or PORT
// alone for a host the option implies. An IPv6 address goes in brackets, [::1]:9000.
struct NetworkAddress {
    std::string host;
    int port = 0;

    // Empty, with what is wrong in error, when the text is no such address; without a host,
    // defaultHost is taken, and an empty defaultHost means the host must be given. A listener
    // that takes any free port for 0 says so with a lowestPort of 0.
    static std::optional<NetworkAddress> parse(const std::string& text,
                                               const std::string& defaultHost, std::string& error,
                                               int lowestPort = 1);
    std::string text() const;
};
