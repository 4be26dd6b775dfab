// The figures of rillando: key to first sweep note, sweep timing, idle cost and input bursts.
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bench/BurstCounts.h"
#include "bench/CpuLoad.h"
#include "bench/Figures.h"
#include "tests/support/TestSupport.h"

namespace figures {
namespace {

using measure::Setup;

// The lowest key whose sweep plays one note and ends: the next key is beyond the sweep range.
constexpr std::uint8_t kSingleNoteKey = 97;
constexpr std::uint8_t kLowestSweepKey = 21;
constexpr int kSweepLength = 96 - 21 + 1;
constexpr int kBurstMessages = 3000;

// rillando with one stream input and one stream output, so it asks nothing at start-up.
class RillandoRig {
  public:
    explicit RillandoRig(const Setup& setup, const std::vector<std::string>& options = {})
        : in(makeFifo("synth-in")),
          out(makeFifo("synth-out")),
          tap(out),
          program({setup.binary("rillando"), options,
                   measure::streamEnvironment("synth=" + in, "synth=" + out, folder.path()),
                   folder.path()}) {
        // The menu's last line comes after the input has started.
        if (!program.waitForText("\u255D")) {
            throw std::runtime_error("rillando did not start");
        }
        writer = std::make_unique<FifoWriter>(in);
    }

    Program& screen() { return program; }
    const MidiTap& output() const { return tap; }
    FifoWriter& input() { return *writer; }

  private:
    std::string makeFifo(const std::string& name) {
        const std::string path = folder.file(name);
        testsupport::makeFifo(path);
        return path;
    }

    testsupport::TempDir folder;
    std::string in;
    std::string out;
    MidiTap tap;
    Program program;
    std::unique_ptr<FifoWriter> writer;
};

FifoWriter::Bytes noteOn(std::uint8_t key, std::uint8_t velocity) {
    return {0x90, key, velocity};
}

// Each press prints its rate line; the lines so far are counted, since "Rate = 20" is also the
// start of "Rate = 200".
void typeRate(Program& program, int presses, int pressesBefore, int rate) {
    program.type(std::string(static_cast<std::size_t>(presses), '['));
    if (!program.waitForText("Rate = ", presses + pressesBefore) ||
        program.countText("Rate = " + std::to_string(rate)) == 0) {
        throw std::runtime_error("rillando did not take the rate " + std::to_string(rate));
    }
}

// The sweep has taken its rate once its line is printed; only then may the rate change.
void startSweep(RillandoRig& rig, std::uint8_t velocity, int sweepsSoFar) {
    rig.input().write(noteOn(kLowestSweepKey, velocity));
    if (!rig.screen().waitForText("UP:", sweepsSoFar)) {
        throw std::runtime_error("rillando started no sweep");
    }
}

// Onsets of the sweep whose notes carry this velocity.
std::vector<BenchClock::time_point> onsets(const MidiTap& tap, std::uint8_t velocity) {
    std::vector<BenchClock::time_point> times;
    for (const MidiTap::Arrival& message : tap.arrivals()) {
        if (measure::isSoundingNote(message) && message.data2 == velocity) {
            times.push_back(message.time);
        }
    }
    return times;
}

void addSweepRows(const std::vector<BenchClock::time_point>& times, int rate,
                  const std::string& label, ResultTable& table) {
    Samples errors;
    for (std::size_t i = 1; i < times.size(); ++i) {
        errors.add(std::abs(millisecondsBetween(times[i - 1], times[i]) - rate));
    }
    const double intervals = static_cast<double>(times.size()) - 1;
    const double drift = millisecondsBetween(times.front(), times.back()) - intervals * rate;
    std::ostringstream note;
    note.precision(3);
    note << "drift " << drift << " ms over " << intervals << " intervals (mean interval "
         << rate + drift / intervals << " ms)";
    table.add("sweep interval error, rate " + std::to_string(rate) + " ms" + label, "ms", errors,
              note.str());
}

// Burst message i: a key that sweeps one note, and a velocity that tells it from the others.
FifoWriter::Bytes burstMessage(int i) {
    return noteOn(static_cast<std::uint8_t>(kSingleNoteKey + i % 31),
                  static_cast<std::uint8_t>(1 + i / 31 % 127));
}

int burstIndex(const MidiTap::Arrival& message) {
    return (message.data2 - 1) * 31 + (message.data1 - kSingleNoteKey);
}

// From each message written to the first note it sounded; a message that sounded nothing has no
// sample, so the count of samples is the count of notes sounded.
Samples burstDelays(const MidiTap& tap, const std::vector<BenchClock::time_point>& written) {
    std::vector<bool> seen(written.size(), false);
    Samples delays;
    for (const MidiTap::Arrival& message : tap.arrivals()) {
        const int index = burstIndex(message);
        if (measure::isSoundingNote(message) && message.data1 >= kSingleNoteKey && index >= 0 &&
            index < static_cast<int>(written.size()) && !seen[index]) {
            seen[index] = true;
            delays.add(millisecondsBetween(written[index], message.time));
        }
    }
    return delays;
}

void burst(const Setup& setup, int multiple, ResultTable& table) {
    RillandoRig rig(setup);
    rig.screen().type("Y");
    rig.screen().waitForText("MIDI input trace is ON.");
    std::vector<FifoWriter::Bytes> messages;
    for (int i = 0; i < kBurstMessages; ++i) {
        messages.push_back(burstMessage(i));
    }
    const auto written = rig.input().sendPaced(messages, multiple * measure::kWireBytesPerSecond);
    rig.screen().waitForText("UP:", kBurstMessages, 10000);
    rig.output().waitForQuiet(500, 10000);
    BurstCounts counts{kBurstMessages, rig.screen().countText("[90:"),
                       rig.screen().countText("UP:")};
    table.add("burst " + std::to_string(multiple) + "x wire into rillando, to note", "ms",
              burstDelays(rig.output(), written), counts.note());
}

}  // namespace

void keyToSweep(const Setup& setup, ResultTable& table) {
    const FifoWriter::Bytes stimulus = noteOn(kSingleNoteKey, 64);
    const auto isSweepNote = [](const MidiTap::Arrival& message) {
        return measure::isSoundingNote(message) && message.data1 == kSingleNoteKey;
    };
    // The floor of each load, measured in the same run.
    const Samples quietFloor = measure::relayFloor(setup, stimulus, isSweepNote, 200);
    Samples loadedFloor;
    {
        const CpuLoad load;
        loadedFloor = measure::relayFloor(setup, stimulus, isSweepNote, 200);
    }
    for (const measure::Variant& variant : measure::latencyVariants()) {
        Samples figure;
        {
            RillandoRig rig(setup, variant.options);
            const std::optional<CpuLoad> load =
                variant.loaded ? std::optional<CpuLoad>(std::in_place) : std::nullopt;
            figure =
                measure::latency(rig.input(), rig.output(), stimulus, isSweepNote, 200, 20, 45);
        }
        const Samples& floor = variant.loaded ? loadedFloor : quietFloor;
        table.add("key to first sweep note, rillando" + variant.label, "ms", figure,
                  measure::floorNote(figure, floor));
    }
    table.add("key to first sweep note, byte relay", "ms", quietFloor);
    table.add("key to first sweep note, byte relay, all cores busy", "ms", loadedFloor);
}

void sweepTiming(const Setup& setup, ResultTable& table) {
    for (const std::string& option : {std::string(), std::string("--exact")}) {
        RillandoRig rig(
            setup, option.empty() ? std::vector<std::string>{} : std::vector<std::string>{option});
        // Three sweeps at once, told apart by their velocities; each keeps the rate it started
        // with.
        const std::map<int, std::uint8_t> velocityOfRate{{300, 30}, {100, 100}, {20, 20}};
        startSweep(rig, velocityOfRate.at(300), 1);
        typeRate(rig.screen(), 10, 0, 100);
        startSweep(rig, velocityOfRate.at(100), 2);
        typeRate(rig.screen(), 4, 10, 20);
        startSweep(rig, velocityOfRate.at(20), 3);
        const auto lastNote = [&](const MidiTap::Arrival& message) {
            return measure::isSoundingNote(message) && message.data1 == 96 &&
                   message.data2 == velocityOfRate.at(300);
        };
        if (!rig.output().waitFor(lastNote, 0, kSweepLength * 300 + 5000)) {
            throw std::runtime_error("the sweep at 300 ms did not end");
        }
        for (const auto& [rate, velocity] : velocityOfRate) {
            const auto times = onsets(rig.output(), velocity);
            if (static_cast<int>(times.size()) != kSweepLength) {
                throw std::runtime_error("a sweep at " + std::to_string(rate) + " ms played " +
                                         std::to_string(times.size()) + " notes");
            }
            addSweepRows(times, rate, option.empty() ? "" : ", " + option, table);
        }
    }
}

void rillandoIdle(const Setup& setup, ResultTable& table) {
    for (const std::string& option : {std::string(), std::string("--exact")}) {
        RillandoRig rig(
            setup, option.empty() ? std::vector<std::string>{} : std::vector<std::string>{option});
        const std::string label = option.empty() ? "" : ", " + option;
        measure::addCpuCost("idle CPU, rillando" + label, rig.screen(), table);
        measure::addWakeUps("idle wake-ups, rillando" + label, rig.screen(), table);
    }
}

// Three sweeps at the starting rate of 300 ms, each 76 notes long, all sounding while measured.
void rillandoPlaying(const Setup& setup, ResultTable& table) {
    RillandoRig rig(setup);
    for (int sweep = 1; sweep <= 3; ++sweep) {
        startSweep(rig, static_cast<std::uint8_t>(sweep), sweep);
    }
    measure::addCpuCost("CPU while three sweeps sound, rillando", rig.screen(), table);
}

void rillandoBursts(const Setup& setup, ResultTable& table) {
    for (const int multiple : measure::kBurstMultiples) {
        burst(setup, multiple, table);
    }
}

}  // namespace figures
