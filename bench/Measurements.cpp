/*
 * Measures how quickly a program answers MIDI written to a FIFO and what it costs while it runs,
 * and turns the readings into samples and table rows. A latency sample is the time from the FIFO
 * write to the stamp the tap puts on the first matching answer. The same rounds through a byte
 * relay give a floor, and a note sets a figure's median and p99 against it. CPU time and wake-ups
 * are read as running totals, so each of their samples is the difference of two successive
 * readings.
 */
#include "bench/Measurements.h"

#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSupport.h"

namespace measure {

Program::Environment streamEnvironment(const std::string& inputs, const std::string& outputs,
                                       const std::string& folder) {
    return {{"KOVEX_MIDI_API", "none"},
            {"KOVEX_MIDI_IN", inputs},
            {"KOVEX_MIDI_OUT", outputs},
            {"KOVEX_DATA_DIR", folder}};
}

// The mask drops the channel, so 0x93 counts as a note-on just like 0x90. A note-on with velocity
// 0 is MIDI's other way to write a note-off and does not count.
bool isSoundingNote(const MidiTap::Arrival& message) {
    return (message.status & 0xF0) == 0x90 && message.data2 > 0;
}

Samples latency(FifoWriter& input, const MidiTap& output, const FifoWriter::Bytes& stimulus,
                const MidiTap::Match& response, int rounds, int minGapMs, int maxGapMs) {
    // The fixed seed draws the same series of gaps in each run, so two runs do not differ by their
    // pauses.
    std::mt19937 random(20250101);
    std::uniform_int_distribution<int> gapUs(minGapMs * 1000, maxGapMs * 1000);
    Samples samples;
    for (int round = 0; round < rounds; ++round) {
        // The count must be taken before the write: taken after it, a quick answer could already
        // lie below the index, and the wait would miss it.
        const std::size_t from = output.count();
        const BenchClock::time_point written = input.write(stimulus);
        const auto answer = output.waitFor(response, from, 5000);
        if (!answer) {
            throw std::runtime_error("no answer within 5 s in round " + std::to_string(round));
        }
        const double ms = millisecondsBetween(written, answer->time);
        if (ms < 0) {
            throw std::runtime_error("measuring fault: an answer " + std::to_string(-ms) +
                                     " ms before its stimulus in round " + std::to_string(round));
        }
        samples.add(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    }
    return samples;
}

Samples relayFloor(const Setup& setup, const FifoWriter::Bytes& stimulus,
                   const MidiTap::Match& response, int rounds) {
    testsupport::TempDir folder;
    const std::string in = folder.file("in");
    const std::string out = folder.file("out");
    testsupport::makeFifo(in);
    testsupport::makeFifo(out);
    // The tap has the output open for reading before the relay starts, and the first stimulus
    // waits for the relay's ready line, so its start-up stays out of the samples.
    MidiTap tap(out);
    Program relay({setup.binary("bench_relay"), {in, out}, {}, folder.path()});
    if (!relay.waitForText("relay ready")) {
        throw std::runtime_error("the relay did not start");
    }
    FifoWriter writer(in);
    return latency(writer, tap, stimulus, response, rounds, 2, 6);
}

void addCpuCost(const std::string& figure, const Program& program, ResultTable& table) {
    Samples samples;
    double cpu = program.cpuSeconds();
    BenchClock::time_point wall = BenchClock::now();
    for (int window = 0; window < 30; ++window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double nextCpu = program.cpuSeconds();
        const BenchClock::time_point nextWall = BenchClock::now();
        // Divides by the time that really passed, since a sleep may overrun: 5 ms of CPU over a
        // 104 ms window gives 0.048, not 0.05.
        samples.add((nextCpu - cpu) / (millisecondsBetween(wall, nextWall) / 1000.0));
        cpu = nextCpu;
        wall = nextWall;
    }
    table.add(figure, "s/s", samples, "CPU seconds per wall second, 100 ms windows");
}

std::string floorNote(const Samples& figure, const Samples& floor) {
    std::ostringstream note;
    note.precision(3);
    // The relay only copies bytes from one FIFO to the other, which every program does too:
    // a figure below it says that the measurement, not the program, went wrong.
    if (figure.median() < floor.median()) {
        note << "MEASURING FAULT: below the relay's floor; ";
    }
    // showpos comes after the ratios, so just the differences carry a plus sign: medians of 1.2
    // against 0.15 ms read x8 and +1.05 ms.
    note << "relay median " << floor.median() << " ms, p99 " << floor.percentile99() << " ms; x"
         << figure.median() / floor.median() << " / x"
         << figure.percentile99() / floor.percentile99() << "; " << std::showpos
         << figure.median() - floor.median() << " / "
         << figure.percentile99() - floor.percentile99() << " ms";
    return note.str();
}

const std::vector<Variant>& latencyVariants() {
    static const std::vector<Variant> variants{
        {"", {}, false},
        {", --exact", {"--exact"}, false},
        {", all cores busy", {}, true},
        {", --exact, all cores busy", {"--exact"}, true},
        {", --exact --realtime, all cores busy", {"--exact", "--realtime"}, true},
    };
    return variants;
}

void addWakeUps(const std::string& figure, const Program& program, ResultTable& table) {
    Samples samples;
    long sleeps = program.mainThreadSleeps();
    for (int second = 0; second < 3; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long next = program.mainThreadSleeps();
        samples.add(static_cast<double>(next - sleeps));
        sleeps = next;
    }
    table.add(figure, "1/s", samples, "voluntary context switches of the main thread a second");
}

}  // namespace measure
