#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "conductor/view/ViewPresent.h"

struct lws;
struct lws_context;

// The page's files and its WebSocket, on a thread of their own, through libwebsockets: one
// event loop that writes to a browser only when its socket takes more, so no browser can hold
// up another or the player. (civetweb was tried: its WebSocket write waits while a client's
// socket is full, two seconds a write towards a client that never reads, measured here, so a
// stalled browser would hold up the others or need a thread of its own.) Every few milliseconds the loop empties the feed and queues what it
// says for each browser; a browser whose queue grows past its bound loses the queue and is
// sent the present whole instead. Only GET of the page's files is served, and whatever a
// browser sends on the socket is read and dropped.
class ViewServer {
  public:
    // Bytes of events a browser may have waiting before it is sent the present afresh.
    static constexpr std::size_t kClientBound = 64 * 1024;

    ViewServer(ViewFeed& feed, std::string pageDirectory);
    ~ViewServer();
    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // Listens on the address (an IPv4 or IPv6 address of this machine) and port, 0 for any
    // free one; false with what is wrong and what to do in `error`.
    bool start(const std::string& address, int port, std::string& error);
    // The port listened on, once started.
    int port() const { return listenPort; }
    void stop();

    // The browsers connected now, and the fresh presents sent to those that fell behind.
    int clients() const { return clientCount.load(); }
    unsigned catchUps() const { return catchUpCount.load(); }

  private:
    struct Client {
        lws* socket = nullptr;
        std::deque<std::string> waiting;
        std::size_t waitingBytes = 0;
        bool presentDue = true;
    };
    struct Loop;

    void run();
    void drainFeed();
    void queueForAll(const std::string& said);
    void writeTo(Client& client);
    static int httpCallback(lws* socket, int reason, void* user, void* in, std::size_t length);
    static int liveCallback(lws* socket, int reason, void* user, void* in, std::size_t length);

    ViewFeed& feed;
    const std::string pageDirectory;
    ViewPresent present;
    std::unique_ptr<Loop> loop;
    std::set<Client*> connected;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> clientCount{0};
    std::atomic<unsigned> catchUpCount{0};
    int listenPort = 0;
};
