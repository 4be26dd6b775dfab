#pragma once

#include <optional>
#include <string>

namespace viewtest {

// The test's own WebSocket client for the live view, over a plain socket on loopback: the
// handshake, text frames in, and nothing else. A client made with `reads` false connects, is
// answered and then never reads a byte, as a stalled browser would.
class WebSocketClient {
  public:
    WebSocketClient(int port, bool reads = true);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // The server's answer was a WebSocket upgrade.
    bool connected() const { return upgraded; }
    // The next whole text message, or none within the time.
    std::optional<std::string> next(int timeoutMs = 5000);
    // Sends a text message, masked as a browser's are.
    void send(const std::string& text);

  private:
    // One read from the socket into the buffer.
    bool readMore(int timeoutMs);
    bool readExactly(std::string& into, std::size_t count, int timeoutMs);

    int socket = -1;
    bool upgraded = false;
    std::string buffered;
};

}  // namespace viewtest
