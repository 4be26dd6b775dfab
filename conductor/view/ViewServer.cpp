#include "conductor/view/ViewServer.h"

#include <libwebsockets.h>

#include <cstring>
#include <vector>

namespace {

// How often the loop empties the feed: far quicker than a page repaints.
constexpr lws_usec_t kDrainPeriod = 4 * LWS_US_PER_MS;
// What a browser may send in one piece; it is thrown away in any case.
constexpr std::size_t kReceiveBuffer = 512;

}  // namespace

struct ViewServer::Loop {
    lws_context* context = nullptr;
    lws_sorted_usec_list_t drainTimer{};
    lws_http_mount mount{};
    lws_protocols protocols[3]{};
    lws_context_creation_info info{};
    ViewServer* server = nullptr;
};

ViewServer::ViewServer(ViewFeed& feed, std::string pageDirectory)
    : feed(feed), pageDirectory(std::move(pageDirectory)) {}

ViewServer::~ViewServer() {
    stop();
}

bool ViewServer::start(const std::string& address, int port, std::string& error) {
    // What goes wrong is said by the caller, in one line of the program's own.
    lws_set_log_level(0, nullptr);
    loop = std::make_unique<Loop>();
    loop->server = this;
    lws_http_mount& mount = loop->mount;
    mount.mountpoint = "/";
    mount.mountpoint_len = 1;
    mount.origin = pageDirectory.c_str();
    mount.def = "index.html";
    mount.origin_protocol = LWSMPRO_FILE;
    lws_protocols& http = loop->protocols[0];
    http.name = "http";
    http.callback = [](lws* socket, lws_callback_reasons reason, void* user, void* in,
                       std::size_t length) {
        return httpCallback(socket, reason, user, in, length);
    };
    lws_protocols& live = loop->protocols[1];
    live.name = "kovex-view";
    live.callback = [](lws* socket, lws_callback_reasons reason, void* user, void* in,
                       std::size_t length) {
        return liveCallback(socket, reason, user, in, length);
    };
    live.per_session_data_size = sizeof(Client*);
    live.rx_buffer_size = kReceiveBuffer;
    live.user = this;
    lws_context_creation_info& info = loop->info;
    info.port = port;
    info.iface = address.c_str();
    info.protocols = loop->protocols;
    info.mounts = &mount;
    info.user = this;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    // With IPv6 on, libwebsockets binds an IPv4 address it is given to every interface.
    if (address.find(':') == std::string::npos) {
        info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
    }
    loop->context = lws_create_context(&info);
    if (loop->context == nullptr) {
        error = "cannot listen on " + address + " port " + std::to_string(port) +
                "; is another program using it? Choose another port";
        loop.reset();
        return false;
    }
    // A name that is no address of this machine's leaves the server listening nowhere.
    listenPort = lws_get_vhost_listen_port(lws_get_vhost_by_name(loop->context, "default"));
    if (listenPort <= 0) {
        error = "cannot listen on " + address + "; give an IP address of this machine";
        lws_context_destroy(loop->context);
        loop.reset();
        return false;
    }
    thread = std::thread([this] { run(); });
    return true;
}

void ViewServer::stop() {
    if (!loop) {
        return;
    }
    stopping = true;
    lws_cancel_service(loop->context);
    thread.join();
    lws_context_destroy(loop->context);
    loop.reset();
}

void ViewServer::run() {
    const sul_cb_t drain = [](lws_sorted_usec_list_t* timer) {
        Loop* owner = lws_container_of(timer, Loop, drainTimer);
        owner->server->drainFeed();
        lws_sul_schedule(owner->context, 0, timer, owner->drainTimer.cb, kDrainPeriod);
    };
    lws_sul_schedule(loop->context, 0, &loop->drainTimer, drain, kDrainPeriod);
    while (!stopping && lws_service(loop->context, 0) >= 0) {
    }
}

void ViewServer::drainFeed() {
    ViewEvent event;
    while (feed.take(event)) {
        queueForAll(present.apply(event));
    }
    for (Client* client : connected) {
        if (client->presentDue || !client->waiting.empty()) {
            lws_callback_on_writable(client->socket);
        }
    }
}

void ViewServer::queueForAll(const std::string& said) {
    for (Client* client : connected) {
        if (client->presentDue) {
            continue;
        }
        client->waiting.push_back(said);
        client->waitingBytes += said.size();
        if (client->waitingBytes > kClientBound) {
            client->waiting.clear();
            client->waitingBytes = 0;
            client->presentDue = true;
            ++catchUpCount;
        }
    }
}

// One message a turn: the present, or what waits joined as one array. A message libwebsockets
// could not send whole it keeps and finishes before it asks for more.
void ViewServer::writeTo(Client& client) {
    std::string message;
    if (client.presentDue) {
        message = present.snapshot();
        client.presentDue = false;
    } else if (!client.waiting.empty()) {
        message = "[";
        for (const std::string& said : client.waiting) {
            message += (message.size() > 1 ? "," : "") + said;
        }
        message += "]";
        client.waiting.clear();
        client.waitingBytes = 0;
    } else {
        return;
    }
    std::vector<unsigned char> frame(LWS_PRE + message.size());
    std::memcpy(frame.data() + LWS_PRE, message.data(), message.size());
    lws_write(client.socket, frame.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT);
}

// Only GET: a page that only shows takes nothing in.
int ViewServer::httpCallback(lws* socket, int reason, void* user, void* in, std::size_t length) {
    if (reason == LWS_CALLBACK_FILTER_HTTP_CONNECTION &&
        lws_hdr_total_length(socket, WSI_TOKEN_GET_URI) <= 0) {
        return 1;
    }
    return lws_callback_http_dummy(socket, static_cast<lws_callback_reasons>(reason), user, in,
                                   length);
}

int ViewServer::liveCallback(lws* socket, int reason, void* user, void* in, std::size_t length) {
    auto* server = static_cast<ViewServer*>(lws_get_protocol(socket)->user);
    // A connection's own slot holds its client; the callbacks of no connection have none.
    auto** slot = static_cast<Client**>(user);
    switch (reason) {
        case LWS_CALLBACK_ESTABLISHED:
            *slot = new Client();
            (*slot)->socket = socket;
            server->connected.insert(*slot);
            ++server->clientCount;
            lws_callback_on_writable(socket);
            break;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            server->writeTo(**slot);
            break;
        case LWS_CALLBACK_CLOSED:
            server->connected.erase(*slot);
            --server->clientCount;
            delete *slot;
            *slot = nullptr;
            break;
        default:
            break;
    }
    return lws_callback_http_dummy(socket, static_cast<lws_callback_reasons>(reason), user, in,
                                   length);
}
