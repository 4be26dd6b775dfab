/*
 * Lets a command line option put a browser view beside the performance. The option only stores an
 * address; start later builds the feed and its server, then hooks the feed to the leads. Without
 * the option, start succeeds and does nothing. A build with KOVEX_NO_VIEW still accepts the
 * option, but start then fails.
 */
#include "conductor/view/LiveView.h"

#include <iostream>

#include "conductor/lead/Leads.h"
#include "shell/CommandLine.h"

#ifndef KOVEX_NO_VIEW
#include <filesystem>

#include "conductor/view/ViewFeed.h"
#include "conductor/view/ViewServer.h"
#include "toolkit/platform/DatagramSocket.h"
#endif

// The callback refers to this object and to the command line, so both must still exist when the
// options are parsed.
void LiveView::addOptions(CommandLine& line) {
    line.value("--view", "[ADDRESS:]PORT",
               "show the take in a browser at http://ADDRESS:PORT/ (ADDRESS 127.0.0.1, PORT 0 "
               "any free one)",
               [this, &line](const std::string& value) {
                   std::string error;
                   place = NetworkAddress::parse(value, "127.0.0.1", error, 0);
                   if (!place) {
                       line.usageError("--view: " + error);
                   }
                   return place.has_value();
               });
}

#ifdef KOVEX_NO_VIEW

// The unique_ptr needs a complete type to destroy, so even this build defines Parts ahead of the
// destructor.
struct LiveView::Parts {};

LiveView::LiveView() = default;
LiveView::~LiveView() = default;

bool LiveView::start(const std::string& program, Leads&) {
    if (place) {
        std::cerr << program << ": --view: this build has no live view; use the Linux one"
                  << std::endl;
    }
    return !place;
}

#else

// The feed stands first because the server is built on it; members are destroyed in reverse, so
// the server goes before the feed.
struct LiveView::Parts {
    ViewFeed feed;
    // The page's files, beside the programs' folder as they are installed and as the build
    // lays them out.
    ViewServer server{feed, (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                             KOVEX_VIEW_DIR_FROM_BIN)
                                .lexically_normal()
                                .string()};
};

LiveView::LiveView() = default;
LiveView::~LiveView() = default;

bool LiveView::start(const std::string& program, Leads& leads) {
    if (!place) {
        return true;
    }
    parts = std::make_unique<Parts>();
    std::string error;
    // The leads are given the feed only after this succeeds, so the reset on failure destroys
    // nothing they know of.
    if (!parts->server.start(place->host, place->port, error)) {
        std::cerr << program << ": --view: " << error << std::endl;
        parts.reset();
        return false;
    }
    leads.addListener(parts->feed);
    // The port is asked of the server, since a requested 0 means one picked at the start.
    const NetworkAddress listening{place->host, parts->server.port()};
    std::cout << program << ": the live view is at http://" << listening.text() << "/";
    if (!platform::isLoopbackHost(place->host)) {
        const bool everyAddress = place->host == "0.0.0.0" || place->host == "::";
        std::cout << ", open to every machine that reaches "
                  << (everyAddress ? "any address of this one" : place->host)
                  << ": it shows the piece, the beats, the tempo, the state and the sticks, and "
                     "nothing sent to it changes the performance";
    }
    std::cout << std::endl;
    return true;
}

#endif
