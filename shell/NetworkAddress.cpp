/*
 * Splits an address into host and port and joins them again, with brackets around a host that
 * holds colons, so that text() gives a form parse can read back.
 */
#include "shell/NetworkAddress.h"

#include "shell/CommandLine.h"

namespace {

constexpr int kHighestPort = 65535;

std::optional<int> portNumber(const std::string& text, int lowest) {
    const std::optional<double> port = CommandLine::number(text, true);
    // Compared as a double before the cast, so 70000 or a far longer number is refused rather than
    // converted.
    if (!port || *port < lowest || *port > kHighestPort) {
        return std::nullopt;
    }
    return static_cast<int>(*port);
}

}  // namespace

std::optional<NetworkAddress> NetworkAddress::parse(const std::string& text,
                                                    const std::string& defaultHost,
                                                    std::string& error, int lowestPort) {
    // The last colon divides host from port, so [::1]:9000 gives [::1] and 9000; the brackets are
    // then taken off.
    const std::size_t colon = text.rfind(':');
    NetworkAddress address;
    address.host = colon == std::string::npos ? defaultHost : text.substr(0, colon);
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    const std::optional<int> port =
        portNumber(colon == std::string::npos ? text : text.substr(colon + 1), lowestPort);
    // The default host stands in only when there is no colon: ":9000" has an empty host and is
    // refused.
    if (address.host.empty() || !port) {
        error = "\"" + text + "\" is not " + (defaultHost.empty() ? "HOST:PORT" : "[HOST:]PORT") +
                " with a PORT from " + std::to_string(lowestPort) + " to " +
                std::to_string(kHighestPort);
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

std::string NetworkAddress::text() const {
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
