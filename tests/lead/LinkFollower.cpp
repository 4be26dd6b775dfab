// A Link peer of the tests' own, on the same library as conductor: it joins the session at
// once and answers one line for each line read on its standard input.
//   at MICROS QUANTUM   "at: PHASE TEMPO PLAYING PEERS" for that time of Link's clock
//   propose BPM         sets the session's tempo from here; "proposed"
//   changes             "changes: N", the tempo changes heard since the last propose
#include <ableton/Link.hpp>
#include <atomic>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>

int main() {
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
