/*
 * Sends and receives UDP datagrams over non-blocking sockets and tells whether a host name means
 * this machine. A name is resolved to a list of addresses, and the first one that can be bound or
 * connected gives the descriptor that the object owns. A bound socket also gets an eventfd,
 * through which the destructor ends the receiving thread.
 */
#include "toolkit/platform/DatagramSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The largest datagram UDP carries over IPv4.
constexpr std::size_t kLargestDatagram = 65507;

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList lookUp(const std::string& host, int port, bool passive, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    const int failure = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (failure != 0) {
        error = host + ": " + ::gai_strerror(failure);
        // After a failure the list is not ours to free; a null pointer keeps freeaddrinfo from
        // being called.
        found = nullptr;
    }
    return AddressList(found, &freeaddrinfo);
}

// The first address of the list that a socket can be opened on and, for a bound one, bound to.
int openFirst(const addrinfo* addresses, bool bound, std::string& error) {
    for (const addrinfo* at = addresses; at != nullptr; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                at->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // Connecting a datagram socket only fixes its peer and exchanges no packets, so success
        // does not show that anybody listens there.
        if ((bound ? ::bind(fd, at->ai_addr, at->ai_addrlen)
                   : ::connect(fd, at->ai_addr, at->ai_addrlen)) == 0) {
            return fd;
        }
        // Taken before close, which may overwrite errno. The text stays even if a later address
        // succeeds, so callers go by the descriptor, not by error.
        error = std::strerror(errno);
        ::close(fd);
    }
    return -1;
}

// A socket bound to, or connected to, the first address of HOST:PORT that takes it; -1 with
// what is wrong in error.
int openSocket(const std::string& host, int port, bool bound, std::string& error) {
    const AddressList addresses = lookUp(host, port, bound, error);
    if (!addresses) {
        return -1;
    }
    const int fd = openFirst(addresses.get(), bound, error);
    if (fd < 0) {
        error = host + ":" + std::to_string(port) + ": " + error;
    }
    return fd;
}

}  // namespace

DatagramSocket::DatagramSocket(int fd, int wakeFd) : fd(fd), wakeFd(wakeFd) {}

std::unique_ptr<DatagramSocket> DatagramSocket::bind(const std::string& host, int port,
                                                     std::string& error) {
    const int fd = openSocket(host, port, true, error);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<DatagramSocket>(
        new DatagramSocket(fd, ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)));
}

std::unique_ptr<DatagramSocket> DatagramSocket::aim(const std::string& host, int port,
                                                    std::string& error) {
    const int fd = openSocket(host, port, false, error);
    return fd < 0 ? nullptr : std::unique_ptr<DatagramSocket>(new DatagramSocket(fd, -1));
}

DatagramSocket::~DatagramSocket() {
    if (receiver.joinable()) {
        // Adding one makes the eventfd readable, which ends the endless poll. The join comes
        // before the closes, so the thread never polls a descriptor that is already closed.
        const std::uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
        receiver.join();
    }
    ::close(fd);
    if (wakeFd >= 0) {
        ::close(wakeFd);
    }
}

// The socket is non-blocking and the call says so again: a full buffer drops the datagram. A
// refusal that an earlier datagram brought back (nobody listening yet) is no reason to stop.
bool DatagramSocket::send(const void* data, std::size_t size) {
    return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

void DatagramSocket::startReceiving(Received received) {
    // The callback runs on the new thread, which uses this object until the destructor joins it.
    // Call this once: assigning over a joinable thread terminates the program.
    receiver = std::thread([this, received = std::move(received)] { receive(received); });
}

void DatagramSocket::receive(const Received& received) {
    std::vector<std::uint8_t> buffer(kLargestDatagram);
    pollfd watched[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (::poll(watched, 2, -1) >= 0 || errno == EINTR) {
        // Looked at before the socket, so datagrams still queued at shutdown are not delivered.
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
        const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), 0);
        // Zero is an empty datagram, not an end of stream, and is passed on; a failed recv just
        // leads back to poll.
        if (size >= 0) {
            received(buffer.data(), static_cast<std::size_t>(size));
        }
    }
}

// After binding to port 0 this gives the port the kernel chose; -1 if the address cannot be read.
int DatagramSocket::port() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    const auto* any = reinterpret_cast<const sockaddr*>(&address);
    return ntohs(any->sa_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(any)->sin6_port
                                            : reinterpret_cast<const sockaddr_in*>(any)->sin_port);
}

bool isLoopbackHost(const std::string& host) {
    std::string error;
    const AddressList addresses = lookUp(host, 0, false, error);
    for (const addrinfo* at = addresses.get(); at != nullptr; at = at->ai_next) {
        const bool loopback =
            at->ai_family == AF_INET
                ? (ntohl(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr) >>
                   24) == 127
                : IN6_IS_ADDR_LOOPBACK(
                      &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr);
        if (!loopback) {
            return false;
        }
    }
    return addresses != nullptr;
}

}  // namespace platform
