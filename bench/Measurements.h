#pragma once

#include <string>
#include <vector>

#include "bench/FifoWriter.h"
#include "bench/MidiTap.h"
#include "bench/Program.h"
#include "bench/ResultTable.h"
#include "tests/support/Samples.h"

// The measuring steps that the figures of both programs share.
namespace measure {

// The speed of a MIDI cable: 31,250 baud, ten bits a byte.
constexpr double kWireBytesPerSecond = 3125.0;

// A way of running a program: its timing options, and whether every core is kept busy.
struct Variant {
    std::string label;
    std::vector<std::string> options;
    bool loaded = false;
};
// Quiet: the default timing and the exact one; loaded: both again, and exact at real-time
// priority.
const std::vector<Variant>& latencyVariants();

// Where the programs and the relay are, and the stream-device set-up they run with.
struct Setup {
    std::string binDir;
    std::string binary(const std::string& name) const { return binDir + "/" + name; }
};

Program::Environment streamEnvironment(const std::string& inputs, const std::string& outputs,
                                       const std::string& folder);

bool isSoundingNote(const MidiTap::Arrival& message);

// Rounds of: write the stimulus, wait for the first matching message on the tap, then pause a
// random while (within the gap) so that the rounds fall at every phase of the program's loop.
Samples latency(FifoWriter& input, const MidiTap& output, const FifoWriter::Bytes& stimulus,
                const MidiTap::Match& response, int rounds, int minGapMs, int maxGapMs);

// The same rounds through a plain byte relay: the least that writing into a FIFO, a process
// reading it, and reading its output can cost on this machine. The response must match the
// stimulus's own bytes.
Samples relayFloor(const Setup& setup, const FifoWriter::Bytes& stimulus,
                   const MidiTap::Match& response, int rounds);

// The rates of the bursts, in multiples of the wire rate.
constexpr int kBurstMultiples[] = {1, 10, 100};

// CPU seconds per wall second of the program, in windows of 100 ms over three seconds, as the
// table's row of that name.
void addCpuCost(const std::string& figure, const Program& program, ResultTable& table);

// "floor (byte relay) median 0.15 ms, p99 0.26 ms; ratio of medians 7x, of p99 6x"
std::string floorNote(const Samples& figure, const Samples& floor);

// Main-thread wake-ups a second over three seconds, as the table's row of that name.
void addWakeUps(const std::string& figure, const Program& program, ResultTable& table);

}  // namespace measure
