/*
 * Turns OSC datagrams into reports on the baton's input. The command-line options only store an
 * address and a map path; start() then reads the map, binds the socket and hands its datagrams to
 * take(). From there takeElement() opens bundles recursively down to single messages, and
 * takeMessage() has liblo decode one, plays it through the map and queues what comes out. A build
 * with KOVEX_NO_OSC keeps the options but refuses to start when an address was given.
 */
#include "conductor/baton/OscListener.h"

#include <iostream>

#include "shell/CommandLine.h"

#ifndef KOVEX_NO_OSC
#include <lo/lo.h>

#include <cstring>

#include "toolkit/platform/DatagramSocket.h"
#include "toolkit/platform/LoopWakeup.h"
#endif

namespace {

// The status byte of every queued report; the report's kind and value follow it as the two data
// bytes.
constexpr std::uint8_t kReportStatus = 0xA0;

}  // namespace

OscListener::OscListener(MidiReceiver& baton) : baton(baton) {}

// The callbacks keep this listener and the command line by reference, so both must still exist
// when the options are parsed.
void OscListener::addOptions(CommandLine& line) {
    line.value("--osc-listen", "[ADDR:]PORT",
               "OSC messages play the baton (on 127.0.0.1 unless ADDR is given)",
               [this, &line](const std::string& value) {
                   std::string error;
                   listenAddress = NetworkAddress::parse(value, "127.0.0.1", error);
                   if (!listenAddress) {
                       line.usageError("--osc-listen: " + error);
                   }
                   return listenAddress.has_value();
               });
    line.value("--osc-map", "FILE", "more OSC addresses for the baton, a rule a line",
               [this](const std::string& value) {
                   // Only the path is kept here; start() reads the file.
                   mapPath = value;
                   return true;
               });
    line.dependsOn("--osc-map", "--osc-listen");
}

void OscListener::reportIgnored(const std::string& program) const {
    if (malformedCount() + unmappedCount() == 0) {
        return;
    }
    std::cerr << program << ": OSC ignored " << malformedCount() << " unreadable or malformed and "
              << unmappedCount() << " unmapped messages; --help lists what it takes" << std::endl;
}

#ifdef KOVEX_NO_OSC

// Completes the type the header only declares, because the unique_ptr to it needs a complete type
// where the destructor is defined.
struct OscListener::Socket {};

OscListener::~OscListener() = default;

bool OscListener::start(const std::string& program) {
    if (!listenAddress) {
        return true;
    }
    std::cerr << program << ": --osc-listen: this build has no OSC; use the Linux one" << std::endl;
    return false;
}

#else

struct OscListener::Socket {
    std::unique_ptr<platform::DatagramSocket> udp;
};

namespace {

// Bounds the recursion that nested bundles can cause: depths 0 to 7 are opened, and a bundle at
// depth 8 has its elements skipped.
constexpr int kDeepestBundle = 8;
const char kBundleTag[] = "#bundle";
// The tag and its terminating zero, then the time tag.
constexpr std::size_t kBundleHeader = 16;

// Bytes 0, 0, 1, 4 give 260. The first byte is widened before its shift, since 128 or more shifted
// by 24 would not fit a signed int.
std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// liblo's arguments lie on 4-byte boundaries, so a double or a 64-bit one is copied out rather
// than read in place.
template <typename T>
double copied(const lo_arg* argument) {
    T value;
    std::memcpy(&value, argument, sizeof value);
    return static_cast<double>(value);
}

// True and false are told by their type tag alone, so the argument is not read for them. Other
// types give an empty entry, which keeps the later arguments at their own positions.
OscBatonMap::Argument number(char type, const lo_arg* argument) {
    switch (type) {
        case LO_INT32:
            return copied<std::int32_t>(argument);
        case LO_FLOAT:
            return copied<float>(argument);
        case LO_DOUBLE:
            return copied<double>(argument);
        case LO_INT64:
            return copied<std::int64_t>(argument);
        case LO_TRUE:
            return 1.0;
        case LO_FALSE:
            return 0.0;
        default:
            return std::nullopt;
    }
}

}  // namespace

OscListener::~OscListener() = default;

bool OscListener::start(const std::string& program) {
    if (!listenAddress) {
        return true;
    }
    // The map is read before listen() starts the receiving, so the first datagram already meets
    // all the file's rules.
    if (!mapPath.empty() && !map.load(mapPath, program)) {
        return false;
    }
    const NetworkAddress& address = *listenAddress;
    std::string error;
    if (!listen(address.host, address.port, error)) {
        std::cerr << program << ": --osc-listen: " << error
                  << "; give a free port, on an address of this machine" << std::endl;
        return false;
    }
    if (!platform::isLoopbackHost(address.host)) {
        std::cout << program << ": listening for OSC on " << address.text()
                  << ": whoever reaches it can strike, move on and silence the music" << std::endl;
    }
    return true;
}

bool OscListener::listen(const std::string& host, int port, std::string& error) {
    auto bound = platform::DatagramSocket::bind(host, port, error);
    if (!bound) {
        return false;
    }
    // The socket is stored before receiving starts. The callback holds a plain pointer to this
    // listener.
    socket = std::make_unique<Socket>(Socket{std::move(bound)});
    socket->udp->startReceiving(
        [this](const std::uint8_t* data, std::size_t size) { take(data, size); });
    return true;
}

void OscListener::take(const std::uint8_t* data, std::size_t size) {
    takeElement(data, size, 0);
}

// Bundles are opened here, since liblo reads them only through a server of its own; the
// time tags are not kept: a gesture counts when it arrives.
void OscListener::takeElement(const std::uint8_t* data, std::size_t size, int depth) {
    // The size test comes first so that the comparison, 8 bytes with the terminating zero, stays
    // within the data.
    if (size < kBundleHeader || std::memcmp(data, kBundleTag, sizeof kBundleTag) != 0) {
        takeMessage(data, size);
        return;
    }
    std::size_t at = kBundleHeader;
    while (depth < kDeepestBundle && at + 4 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        at += 4;
        // Compared with what is left rather than by adding to the position, so a huge length
        // cannot wrap round. OSC elements are multiples of 4 bytes long.
        if (length > size - at || length % 4 != 0) {
            break;
        }
        takeElement(data + at, length, depth + 1);
        at += length;
    }
    // A 32-byte bundle holding one 12-byte message ends at 16 + 4 + 12 = 32 and is not counted;
    // with two stray bytes behind it, it is. Elements taken before that stay played.
    if (at != size) {
        ++malformed;
    }
}

void OscListener::takeMessage(const std::uint8_t* data, std::size_t size) {
    int result = 0;
    // liblo reads the bytes into a message of its own and leaves them as they are.
    void* const bytes = const_cast<std::uint8_t*>(data);
    lo_message message = lo_message_deserialise(bytes, size, &result);
    if (message == nullptr) {
        ++malformed;
        return;
    }
    const char* const types = lo_message_get_types(message);
    lo_arg** const argv = lo_message_get_argv(message);
    // Both vectors are emptied, not replaced, so their storage serves the next message; play()
    // appends, so old reports would otherwise be sent again.
    arguments.clear();
    for (int i = 0; i < lo_message_get_argc(message); ++i) {
        arguments.push_back(number(types[i], argv[i]));
    }
    reports.clear();
    const OscBatonMap::Outcome outcome = map.play(lo_get_path(bytes, size), arguments, reports);
    // Freed only now, as the types and arguments read above belong to the message; the reports
    // hold copies.
    lo_message_free(message);
    if (outcome == OscBatonMap::Outcome::Malformed) {
        ++malformed;
    } else if (outcome == OscBatonMap::Outcome::Unmapped) {
        ++unmapped;
    }
    if (reports.empty()) {
        return;
    }
    // Read once, so all reports of one message carry the same time.
    const std::uint32_t time = baton.inputTime();
    for (const OscBatonMap::Report& report : reports) {
        baton.insert(TimedMessage{time, kReportStatus, report.kind, report.value, 0});
    }
    // Raised after the last insert, so the woken loop finds the whole gesture queued.
    platform::LoopWakeup::shared().raise();
}

#endif
