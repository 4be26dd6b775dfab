// A Link peer of the tests' own, on the same library as conductor: it joins the session at
// once and answers one line for each line read on its standard input.
//   at MICROS QUANTUM   "at: PHASE TEMPO PLAYING PEERS" for that time of Link's clock
//   propose BPM         sets the session's tempo from here; "proposed"
//   changes             "changes: N", the tempo changes heard since the last propose
//
// It joins only inside a network of a test's own (made with unshare -n or ip netns, whose only
// interfaces are the loopback and the tests' veth links "kovexN"), never on the machine's own
// network, where its multicast would reach every Link program of the LAN.
#include <ableton/Link.hpp>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The interfaces of this process's network namespace, as /proc/self/net/dev lists them: two
// heading lines, then "name: counters..." a line.
bool inPrivateNetwork() {
    std::ifstream devices("/proc/self/net/dev");
    std::string line;
    int lines = 0;
    while (std::getline(devices, line)) {
        if (++lines <= 2) {
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ');
        const std::string name = line.substr(start, line.find(':') - start);
        if (name != "lo" && name.compare(0, 5, "kovex") != 0) {
            return false;
        }
    }
    return lines > 2;
}

}  // namespace

int main() {
    if (!inPrivateNetwork()) {
        std::cerr << "link_follower: this network has interfaces other than a test's own; run "
                     "it inside a network namespace (unshare -n), never on the machine's network"
                  << std::endl;
        return 1;
    }
    ableton::Link link(120.0);
    std::atomic<int> changes{0};
    link.setTempoCallback([&](double) { ++changes; });
    link.enableStartStopSync(true);
    link.enable(true);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        const auto state = link.captureAppSessionState();
        if (command == "at") {
            long long micros = 0;
            double quantum = 4;
            words >> micros >> quantum;
            const std::chrono::microseconds time(micros);
            std::cout << "at: " << state.phaseAtTime(time, quantum) << ' ' << state.tempo() << ' '
                      << state.isPlaying() << ' ' << link.numPeers() << std::endl;
        } else if (command == "propose") {
            double bpm = 120;
            words >> bpm;
            auto changed = link.captureAppSessionState();
            changed.setTempo(bpm, link.clock().micros());
            link.commitAppSessionState(changed);
            changes = 0;
            std::cout << "proposed" << std::endl;
        } else if (command == "changes") {
            std::cout << "changes: " << changes << std::endl;
        }
    }
    return 0;
}
