#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// A UDP socket, Linux only: bound where a program listens, or aimed where it sends. Sending never
// waits: a datagram the system cannot take at once is dropped, so a receiver that is slow, gone
// or never there costs the sender nothing.
class DatagramSocket {
  public:
    using Received = std::function<void(const std::uint8_t* data, std::size_t size)>;

    // Bound to HOST:PORT (a name or a numeric address; port 0 takes a free one). Null, with
    // what is wrong in error, when the address is unknown or the port taken.
    static std::unique_ptr<DatagramSocket> bind(const std::string& host, int port,
                                                std::string& error);
    // Aimed at HOST:PORT, the name looked up once, here.
    static std::unique_ptr<DatagramSocket> aim(const std::string& host, int port,
                                               std::string& error);
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // False when the datagram was dropped.
    bool send(const void* data, std::size_t size);
    // Hands each datagram that arrives to received, on a thread of its own, until the socket
    // is destroyed.
    void startReceiving(Received received);
    int port() const;

  private:
    DatagramSocket(int fd, int wakeFd);
    void receive(const Received& received);

    int fd;
    int wakeFd;  // tells the receiving thread to end
    std::thread receiver;
};

// True when HOST names the loopback address, 127.0.0.1 and its kin or ::1.
bool isLoopbackHost(const std::string& host);

}  // namespace platform
