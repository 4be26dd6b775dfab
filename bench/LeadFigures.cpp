// The figures of conductor leading the rig: the phase of a Link follower on another machine at
// each strike, and the spacing of the MIDI clock, both with the tempo conducted. The two
// machines are network namespaces of the bench's own (PrivateNetwork: unshare -n, entered with
// nsenter) joined by a veth pair, and both Link peers start only inside them, so no Link
// traffic leaves the run; without them the figure is not taken.
#include <time.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/Figures.h"
#include "tests/lead/PrivateNetwork.h"
#include "tests/support/TestSupport.h"

namespace figures {
namespace {

constexpr int kBeatMs = 500;
constexpr int kBeats = 24;
// Strikes before the measured ones: the first takes its reference, the second sets the tempo
// and joins the session, and the follower hears of the conductor within a few more.
constexpr int kJoiningBeats = 6;
constexpr int kBeatsPerBar = 4;
constexpr int kClocksPerBeat = 24;

std::int64_t linkMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// A bar of 24-tick beats after each Measure event, in the score format's bytes.
FifoWriter::Bytes bars(int beats) {
    FifoWriter::Bytes bytes;
    for (int beat = 0; beat < beats; ++beat) {
        const std::uint8_t ticks = beat == 0 ? 0 : 24;
        if (beat % kBeatsPerBar == 0) {
            bytes.insert(bytes.end(), {3, 36, ticks, 3, 2, 0});
        } else {
            bytes.insert(bytes.end(), {3, 2, ticks});
        }
    }
    return bytes;
}

Program::Launch inside(const lead::PrivateNetwork& network, int machine, const std::string& binary,
                       std::vector<std::string> arguments, Program::Environment environment,
                       const std::string& folder) {
    std::vector<std::string> words = network.enter(machine);
    const std::string launcher = words.front();
    words.erase(words.begin());
    words.push_back(binary);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return {launcher, words, environment, folder};
}

// The follower's phase at a time of Link's clock, for a quantum of a bar; -1 when it did not
// answer.
double followerPhase(Program& follower, std::int64_t micros) {
    const int before = follower.countText("at: ");
    follower.type("at " + std::to_string(micros) + " " + std::to_string(kBeatsPerBar) + "\n");
    if (!follower.waitForText("at: ", before + 1) || !follower.waitForText("\n", 1, 1000)) {
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string printed = follower.printed();
    double phase = -1;
    std::istringstream(printed.substr(printed.rfind("at: ") + 4)) >> phase;
    return phase;
}

double phaseErrorMs(double phase, int beat) {
    const double error = std::fmod(std::fabs(phase - beat % kBeatsPerBar), kBeatsPerBar);
    return std::min(error, kBeatsPerBar - error) * kBeatMs;
}

}  // namespace

void linkAndClock(const measure::Setup& setup, ResultTable& table) {
    const lead::PrivateNetwork network(2);
    if (!network.ready()) {
        throw std::runtime_error("the bench's own network namespaces could not be made");
    }
    testsupport::TempDir folder;
    const auto fifo = [&](const std::string& name) {
        testsupport::makeFifo(folder.file(name));
        return folder.file(name);
    };
    const std::string batonIn = fifo("baton-in");
    const MidiTap clock(fifo("clock"));
    testsupport::writeText(folder.file("midi.def"), "0 0 1 1 2\n");
    const FifoWriter::Bytes score = bars(kJoiningBeats + kBeats + 4);
    testsupport::writeBytes(folder.file("score0.p"),
                            std::vector<std::uint8_t>(score.begin(), score.end()));
    const std::string inputs =
        testsupport::streamDevices({{"baton", batonIn}, {"other", fifo("other-in")}});
    const std::string outputs = testsupport::streamDevices({{"baton", folder.file("to-baton")},
                                                            {"synth", folder.file("synth")},
                                                            {"other", folder.file("other-out")},
                                                            {"clock", folder.file("clock")}});
    Program follower(inside(network, 1, setup.binary("link_follower"), {}, {}, folder.path()));
    Program conductor(inside(network, 0, setup.binary("conductor"), {"--link", "--clock", "clock"},
                             measure::streamEnvironment(inputs, outputs, folder.path()),
                             folder.path()));
    if (!follower.waitForText("ready") || !conductor.waitForText("measure= 1 ")) {
        throw std::runtime_error("conductor or the Link follower did not start");
    }
    FifoWriter strikes(batonIn);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Samples phase;
    std::vector<BenchClock::time_point> struck;
    std::int64_t next = linkMicros();
    for (int beat = 0; beat < kJoiningBeats + kBeats; ++beat) {
        std::this_thread::sleep_for(std::chrono::microseconds(next - linkMicros()));
        const std::int64_t at = linkMicros();
        struck.push_back(BenchClock::now());
        strikes.write({0xA0, 1, 100});
        next = at + kBeatMs * 1000;
        if (beat >= kJoiningBeats) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            phase.add(phaseErrorMs(followerPhase(follower, at), beat));
        }
    }
    clock.waitForQuiet(kBeatMs, 2 * kBeatMs);
    Samples spacing;
    std::vector<BenchClock::time_point> clocks;
    for (const MidiTap::Arrival& a : clock.arrivals()) {
        if (a.status == 0xF8 && a.time > struck[kJoiningBeats]) {
            clocks.push_back(a.time);
        }
    }
    const double expected = static_cast<double>(kBeatMs) / kClocksPerBeat;
    double sumSquares = 0;
    for (std::size_t n = 1; n < clocks.size(); ++n) {
        const double deviation = millisecondsBetween(clocks[n - 1], clocks[n]) - expected;
        spacing.add(std::fabs(deviation));
        sumSquares += deviation * deviation;
    }
    const std::string tempo = "strikes every " + std::to_string(kBeatMs) + " ms (120 bpm)";
    table.add("Link follower phase error at each strike", "ms", phase,
              tempo + ", follower on a second network namespace");
    std::ostringstream sd;
    sd.precision(3);
    sd << tempo << ", SD " << std::sqrt(sumSquares / std::max<std::size_t>(1, clocks.size() - 1))
       << " ms over " << clocks.size() << " clocks";
    table.add("MIDI clock interval error", "ms", spacing, sd.str());
}

}  // namespace figures
