/*
 * Speaks the client side of WebSocket over a blocking TCP socket. Bytes received while reading go
 * through one buffer, so whatever arrives beyond the handshake's headers or a frame's end waits
 * there for the next call. The constructor must have taken the headers off before frames are
 * parsed, since parsing expects the buffer to begin at a frame's head. Sending bypasses the
 * buffer.
 */
#include "tests/view/WebSocketClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace viewtest {

namespace {

// Any key does: the test does not check the server's answer to it, only that it upgrades.
constexpr const char* kHandshake =
    "GET / HTTP/1.1\r\n"
    "Host: 127.0.0.1\r\n"
    "Upgrade: websocket\r\n"
    "Connection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Protocol: kovex-view\r\n"
    "Sec-WebSocket-Version: 13\r\n\r\n";

}  // namespace

WebSocketClient::WebSocketClient(int port, bool reads) {
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This must come before connect, because the receive window is first offered to the server in
    // the TCP handshake.
    if (!reads) {
        // The smallest receive buffer, so the server meets a full socket soon.
        const int size = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    const std::string request = kHandshake;
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the whole
    // test process.
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return;
    }
    // Reading the answer would make room in the socket, so here a request fully sent counts as
    // connected.
    if (!reads) {
        upgraded = true;
        return;
    }
    // The answer's headers end with an empty line; frames may follow in the same read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t end = std::string::npos;
    while ((end = buffered.find("\r\n\r\n")) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        if (!readMore(5000)) {
            return;
        }
    }
    upgraded = end != std::string::npos && buffered.rfind("HTTP/1.1 101", 0) == 0;
    // Only the headers and their four closing bytes go; frames that came with them stay for
    // next().
    buffered.erase(0, end == std::string::npos ? buffered.size() : end + 4);
}

WebSocketClient::~WebSocketClient() {
    if (socket >= 0) {
        ::close(socket);
    }
}

bool WebSocketClient::readMore(int timeoutMs) {
    pollfd ready{socket, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    char chunk[65536];
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    // Poll also wakes for a hang-up or an error, which shows here as 0 or -1.
    if (got <= 0) {
        return false;
    }
    buffered.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool WebSocketClient::readExactly(std::string& into, std::size_t count, int timeoutMs) {
    // A count of 0, as for an empty payload, succeeds without touching the socket.
    while (buffered.size() < count) {
        if (!readMore(timeoutMs)) {
            return false;
        }
    }
    into = buffered.substr(0, count);
    buffered.erase(0, count);
    return true;
}

// Frames of a message are joined; control frames are passed over.
std::optional<std::string> WebSocketClient::next(int timeoutMs) {
    std::string message;
    for (;;) {
        std::string head;
        if (!readExactly(head, 2, timeoutMs)) {
            return std::nullopt;
        }
        const auto first = static_cast<unsigned char>(head[0]);
        std::uint64_t length = static_cast<unsigned char>(head[1]) & 0x7F;
        const std::size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (extra > 0) {
            std::string bytes;
            if (!readExactly(bytes, extra, timeoutMs)) {
                return std::nullopt;
            }
            length = 0;
            for (const char byte : bytes) {
                // Big-endian: bytes 0x01 0x2C give (1 << 8) | 0x2C = 300. The cast keeps bytes
                // from 0x80 up from sign-extending into the higher bits.
                length = (length << 8) | static_cast<unsigned char>(byte);
            }
        }
        std::string payload;
        if (!readExactly(payload, static_cast<std::size_t>(length), timeoutMs)) {
            return std::nullopt;
        }
        const int opcode = first & 0x0F;
        if (opcode == 0x8) {
            return std::nullopt;
        }
        // The payload is already consumed, so the buffer stands at the next head. A ping between
        // two fragments leaves the joined text untouched.
        if (opcode >= 0x8) {
            continue;
        }
        message += payload;
        // The top bit marks a message's last frame.
        if ((first & 0x80) != 0) {
            return message;
        }
    }
}

void WebSocketClient::send(const std::string& text) {
    std::string frame;
    // 0x81 is the final-frame bit plus opcode 1, text.
    frame += static_cast<char>(0x81);
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else {
        // 126 announces a two-byte length, which holds up to 65535.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((text.size() >> 8) & 0xFF);
        frame += static_cast<char>(text.size() & 0xFF);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The mask repeats every four bytes: 'A' (0x41) at index 4 meets 0x12 again and goes out
        // as 0x53.
        frame += static_cast<char>(text[i] ^ mask[i % 4]);
    }
    ::send(socket, frame.data(), frame.size(), MSG_NOSIGNAL);
}

}  // namespace viewtest
