#include "conductor/view/LiveView.h"

#include <iostream>

#include "conductor/lead/Leads.h"
#include "shell/CommandLine.h"

#ifndef KOVEX_NO_VIEW
#include <filesystem>

#include "conductor/view/ViewFeed.h"
#include "conductor/view/ViewServer.h"
#endif

namespace {

// "[ADDRESS:]PORT", an IPv6 address in brackets; false when it is not that.
bool readPlace(const std::string& text, std::string& address, int& port) {
    const std::size_t colon = text.rfind(':');
    const std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    port = std::stoi(number);
    if (port > 65535) {
        return false;
    }
    if (colon != std::string::npos) {
        address = text.substr(0, colon);
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
            address = address.substr(1, address.size() - 2);
        }
    }
    return !address.empty();
}

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1";
}

}  // namespace

void LiveView::addOptions(CommandLine& line) {
    line.value("--view", "[ADDRESS:]PORT",
               "show the take in a browser at http://ADDRESS:PORT/ (ADDRESS 127.0.0.1)",
               [this, &line](const std::string& value) {
                   asked = readPlace(value, address, port);
                   if (!asked) {
                       std::cerr << line.programName() << ": --view takes [ADDRESS:]PORT, a port "
                                 << "from 0 (any free one) to 65535, not " << value << "\n";
                   }
                   return asked;
               });
}

#ifdef KOVEX_NO_VIEW

struct LiveView::Parts {};

LiveView::LiveView() = default;
LiveView::~LiveView() = default;

bool LiveView::start(const std::string& program, Leads&) {
    if (asked) {
        std::cerr << program << ": --view: this build has no live view; use the Linux one"
                  << std::endl;
    }
    return !asked;
}

#else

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
    if (!asked) {
        return true;
    }
    parts = std::make_unique<Parts>();
    std::string error;
    if (!parts->server.start(address, port, error)) {
        std::cerr << program << ": --view: " << error << std::endl;
        parts.reset();
        return false;
    }
    leads.addListener(parts->feed);
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    std::cout << program << ": the live view is at http://" << host << ":" << parts->server.port()
              << "/";
    if (!isLoopback(address)) {
        const bool everyAddress = address == "0.0.0.0" || address == "::";
        std::cout << ", open to every machine that reaches "
                  << (everyAddress ? "any address of this one" : address)
                  << ": it shows the piece, the beats, the tempo, the state and the sticks, and "
                     "nothing sent to it changes the performance";
    }
    std::cout << std::endl;
    return true;
}

#endif
