// The figures of conductor: strike to sound, conducted tempo, idle cost and input bursts.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BurstCounts.h"
#include "bench/CpuLoad.h"
#include "bench/Figures.h"
#include "tests/support/TestSupport.h"
#include "tests/view/WebSocketClient.h"
#include "toolkit/MidiFile.h"
#include "toolkit/platform/DatagramSocket.h"

namespace figures {
namespace {

using measure::Setup;

constexpr int kBurstMessages = 3000;
constexpr int kStrikeRounds = 100;
constexpr int kConductedBeats = 24;
// The first accepted strike only takes its reference and the second sets the first tempo.
constexpr int kSettlingBeats = 3;
constexpr int kBeatMs = 500;
constexpr std::uint8_t kOnBeatKey = 60;
constexpr std::uint8_t kHalfBeatKey = 67;

const FifoWriter::Bytes kStickOneTrigger{0xA0, 1, 100, 0xA0, 15, 64, 0xA0, 16, 64};

bool isTriggerEnd(const MidiTap::Arrival& message) {
    return message.status == 0xA0 && message.data1 == 16;
}

// A score of 24-tick beats: a note on each beat, held half a beat, and a second note half a
// beat after it, which the tempo the strikes set places.
std::string beatScore(int beats) {
    std::ostringstream score;
    for (int beat = 0; beat < beats; ++beat) {
        score << "0 beat\n0 chord 1 " << int(kOnBeatKey) << " 64\n6 chordoff 1\n6 chord 1 "
              << int(kHalfBeatKey) << " 64\n6 chordoff 1\n6 rest\n";
    }
    return score.str();
}

constexpr int kChordKeys = 8;
constexpr std::uint8_t kFirstChordKey = 60;
constexpr std::uint8_t kOffBeatKey = 79;
constexpr int kOffBeatStrikeMs = 495;
constexpr int kOffBeatBeats = 24;

// A MIDI file at 120 bpm in 4/4: on every quarter an 8-note chord, and an eighth note off the
// beat, half way to the next one.
MidiFile chordsAndOffBeats(int beats) {
    constexpr std::uint32_t kQuarter = 480;
    MidiFile file;
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, std::string("\x07\xA1\x20", 3));
    file.addMeta(track, 0, MidiFile::kTimeSignature, std::string("\x04\x02\x18\x08", 4));
    for (int beat = 0; beat < beats; ++beat) {
        const std::uint32_t on = static_cast<std::uint32_t>(beat) * kQuarter;
        for (int k = 0; k < kChordKeys; ++k) {
            file.addChannelMessage(track, on, 0x90, kFirstChordKey + k, 90);
        }
        file.addChannelMessage(track, on + kQuarter / 2, 0x90, kOffBeatKey, 90);
        for (int k = 0; k < kChordKeys; ++k) {
            file.addChannelMessage(track, on + kQuarter - 20, 0x80, kFirstChordKey + k, 0);
        }
        file.addChannelMessage(track, on + kQuarter - 10, 0x80, kOffBeatKey, 0);
    }
    return file;
}

// What conductor plays: the bench's own beat score as text, or a MIDI file.
struct Piece {
    int beats = 0;
    std::optional<MidiFile> midi;
};

// conductor with its ports from midi.def: the baton on stream devices, the synthesizer on a
// FIFO the bench reads, the other computer on a silent FIFO and a file.
class ConductorRig {
  public:
    // The baton's output goes to this path: a file, or the FIFO that batonsim reads.
    ConductorRig(const Setup& setup, int beats, bool batonOutputIsFifo,
                 const std::vector<std::string>& options = {})
        : ConductorRig(setup, Piece{beats, std::nullopt}, batonOutputIsFifo, options) {}
    ConductorRig(const Setup& setup, const Piece& piece, bool batonOutputIsFifo,
                 const std::vector<std::string>& options)
        : batonIn(makeFifo("baton-in")), synthOut(makeFifo("synth-out")), tap(synthOut) {
        batonOut = batonOutputIsFifo ? makeFifo("to-baton") : folder.file("to-baton");
        testsupport::writeText(folder.file("midi.def"), "0 0 1 1 2\n");
        compileScore(setup, piece);
        const std::string inputs =
            testsupport::streamDevices({{"baton", batonIn}, {"other", makeFifo("other-in")}});
        const std::string outputs = testsupport::streamDevices(
            {{"baton", batonOut}, {"synth", synthOut}, {"other", folder.file("other-out")}});
        program = std::make_unique<Program>(Program::Launch{
            setup.binary("conductor"), options,
            measure::streamEnvironment(inputs, outputs, folder.path()), folder.path()});
        if (!program->waitForText("SCORE0")) {
            throw std::runtime_error("conductor did not start");
        }
        writer = std::make_unique<FifoWriter>(batonIn);
    }

    Program& screen() { return *program; }
    const MidiTap& output() const { return tap; }
    FifoWriter& input() { return *writer; }
    std::string path(const std::string& name) const { return folder.file(name); }
    std::string makeFifo(const std::string& name) {
        const std::string path = folder.file(name);
        testsupport::makeFifo(path);
        return path;
    }
    // batonsim as the baton, with the options given; the rig's baton output must be a FIFO.
    Program baton(const Setup& setup, std::vector<std::string> options) const {
        options.push_back(batonOut);
        options.push_back(batonIn);
        return Program({setup.binary("batonsim"), options, {}, folder.path()});
    }

  private:
    void compileScore(const Setup& setup, const Piece& piece) {
        std::string source = folder.file("score0.txt");
        if (piece.midi) {
            source = folder.file("score0.mid");
            testsupport::writeBytes(source, piece.midi->write());
        } else {
            testsupport::writeText(source, beatScore(piece.beats));
        }
        const std::string command =
            "'" + setup.binary("scorec") + "' '" + source + "' '" + folder.file("score0.p") + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("scorec could not compile the bench score");
        }
    }

    testsupport::TempDir folder;
    std::string batonIn;
    std::string synthOut;
    std::string batonOut;
    MidiTap tap;
    std::unique_ptr<Program> program;
    std::unique_ptr<FifoWriter> writer;
};

std::vector<BenchClock::time_point> timesOf(const std::vector<MidiTap::Arrival>& arrivals,
                                            const MidiTap::Match& match) {
    std::vector<BenchClock::time_point> times;
    for (const MidiTap::Arrival& message : arrivals) {
        if (match(message)) {
            times.push_back(message.time);
        }
    }
    return times;
}

MidiTap::Match soundingKey(std::uint8_t key) {
    return [key](const MidiTap::Arrival& message) {
        return measure::isSoundingNote(message) && message.data1 == key;
    };
}

// Each beat's strike sets the tempo from the interval before it, which puts the half-beat note
// half that interval after the beat. The intervals between the notes are compared with the ones
// the strikes imply; the program's own latency cancels out.
Samples tempoErrors(const std::vector<BenchClock::time_point>& strikes,
                    const std::vector<BenchClock::time_point>& onBeat,
                    const std::vector<BenchClock::time_point>& halfBeat) {
    Samples errors;
    const std::size_t beats = std::min({strikes.size(), onBeat.size(), halfBeat.size()});
    for (std::size_t k = kSettlingBeats; k + 1 < beats; ++k) {
        const double interval = millisecondsBetween(strikes[k - 1], strikes[k]);
        const double nextInterval = millisecondsBetween(strikes[k], strikes[k + 1]);
        errors.add(std::abs(millisecondsBetween(onBeat[k], halfBeat[k]) - interval / 2));
        errors.add(std::abs(millisecondsBetween(halfBeat[k], onBeat[k + 1]) -
                            (nextInterval - interval / 2)));
    }
    return errors;
}

void burst(const Setup& setup, int multiple, ResultTable& table) {
    ConductorRig rig(setup, 4, false);
    // Reports the decoder does not know are printed one line each with the error print on.
    rig.screen().type("E");
    rig.screen().waitForText("error print is ON");
    rig.screen().type("Y");
    rig.screen().waitForText("MIDI input trace is ON.");
    std::vector<FifoWriter::Bytes> messages;
    for (int i = 0; i < kBurstMessages; ++i) {
        messages.push_back({0xA0, 19, static_cast<std::uint8_t>(i % 128)});
    }
    rig.input().sendPaced(messages, multiple * measure::kWireBytesPerSecond);
    const std::string handled = "Baton command not recognized";
    rig.screen().waitForText(handled, kBurstMessages, 10000);
    BurstCounts counts{kBurstMessages, rig.screen().countText("[a0:19,"),
                       rig.screen().countText(handled)};
    table.add("burst " + std::to_string(multiple) + "x wire into conductor", "-", Samples(),
              counts.note());
}

}  // namespace

void strikeToSound(const Setup& setup, ResultTable& table) {
    // The floor of each load, measured in the same run.
    const Samples quietFloor = measure::relayFloor(setup, kStickOneTrigger, isTriggerEnd, 200);
    Samples loadedFloor;
    {
        const CpuLoad load;
        loadedFloor = measure::relayFloor(setup, kStickOneTrigger, isTriggerEnd, 200);
    }
    for (const measure::Variant& variant : measure::latencyVariants()) {
        Samples figure;
        {
            ConductorRig rig(setup, kStrikeRounds + 10, false, variant.options);
            const std::optional<CpuLoad> load =
                variant.loaded ? std::optional<CpuLoad>(std::in_place) : std::nullopt;
            // The player counts its last accepted strike from the program's start, so a strike
            // in the first 100 ms would be ignored as too close to it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            figure = measure::latency(rig.input(), rig.output(), kStickOneTrigger,
                                      measure::isSoundingNote, kStrikeRounds, 120, 170);
        }
        const Samples& floor = variant.loaded ? loadedFloor : quietFloor;
        table.add("strike to sound, conductor" + variant.label, "ms", figure,
                  measure::floorNote(figure, floor));
    }
    table.add("strike to sound, byte relay", "ms", quietFloor);
    table.add("strike to sound, byte relay, all cores busy", "ms", loadedFloor);
}

// The performance sent as OSC (--osc-send) to a receiver that binds its port and never reads,
// beside no OSC: strike to sound as the strike figure measures it, in one run.
void strikeToSoundWithOsc(const Setup& setup, ResultTable& table) {
    std::string error;
    const auto deaf = platform::DatagramSocket::bind("127.0.0.1", 0, error);
    if (!deaf) {
        throw std::runtime_error("no socket for the OSC receiver: " + error);
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"", {}},
        {", --osc-send to a receiver that never reads",
         {"--osc-send", std::to_string(deaf->port())}}};
    for (const auto& [label, options] : runs) {
        Samples figure;
        {
            ConductorRig rig(setup, kStrikeRounds + 10, false, options);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            figure = measure::latency(rig.input(), rig.output(), kStickOneTrigger,
                                      measure::isSoundingNote, kStrikeRounds, 120, 170);
        }
        table.add("strike to sound, conductor" + label, "ms", figure);
    }
}

// A converted MIDI file conducted by strikes exactly 495 ms apart from the bench: how long
// after a strike its chord's first and last notes sound, and where the off-beat eighth falls
// (written 247.5 ms after the beat).
void chordAndOffBeat(const Setup& setup, ResultTable& table) {
    for (const std::string& option : {std::string(), std::string("--exact")}) {
        const std::string label = option.empty() ? "" : ", " + option;
        ConductorRig rig(
            setup, Piece{0, chordsAndOffBeats(kOffBeatBeats + 4)}, false,
            option.empty() ? std::vector<std::string>{} : std::vector<std::string>{option});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<BenchClock::time_point> strikes;
        auto next = BenchClock::now();
        for (int beat = 0; beat < kOffBeatBeats; ++beat) {
            std::this_thread::sleep_until(next);
            strikes.push_back(rig.input().write(kStickOneTrigger));
            next += std::chrono::milliseconds(kOffBeatStrikeMs);
        }
        rig.output().waitForQuiet(kOffBeatStrikeMs, 2 * kOffBeatStrikeMs);
        const auto arrivals = rig.output().arrivals();
        const auto firsts = timesOf(arrivals, soundingKey(kFirstChordKey));
        const auto lasts = timesOf(arrivals, soundingKey(kFirstChordKey + kChordKeys - 1));
        const auto offBeats = timesOf(arrivals, soundingKey(kOffBeatKey));
        Samples toFirst;
        Samples spread;
        Samples offBeat;
        const std::size_t beats = std::min({strikes.size(), firsts.size(), lasts.size()});
        for (std::size_t k = kSettlingBeats; k < beats; ++k) {
            toFirst.add(millisecondsBetween(strikes[k], firsts[k]));
            spread.add(millisecondsBetween(firsts[k], lasts[k]));
            if (k < offBeats.size()) {
                offBeat.add(millisecondsBetween(firsts[k], offBeats[k]));
            }
        }
        table.add("strike to first chord note, converted file" + label, "ms", toFirst);
        table.add("first to last note of an 8-note chord" + label, "ms", spread,
                  "target <= 0.3 ms");
        table.add("off-beat eighth after its beat" + label, "ms", offBeat,
                  "strikes 495 ms apart; written 247.5 ms");
    }
}

void conductedTempo(const Setup& setup, ResultTable& table) {
    ConductorRig rig(setup, kConductedBeats + 10, true);
    // batonsim's strikes pass through the bench on their way in, to be timed.
    const MidiTap strikes(rig.makeFifo("from-baton"), rig.path("baton-in"));
    Program batonsim(
        {setup.binary("batonsim"),
         {"--beat-ms", std::to_string(kBeatMs), rig.path("to-baton"), rig.path("from-baton")},
         {},
         rig.path("")});
    std::this_thread::sleep_for(std::chrono::milliseconds(kConductedBeats * kBeatMs));
    rig.output().waitForQuiet(kBeatMs, 2 * kBeatMs);
    const auto arrivals = rig.output().arrivals();
    const Samples errors = tempoErrors(timesOf(strikes.arrivals(), isTriggerEnd),
                                       timesOf(arrivals, soundingKey(kOnBeatKey)),
                                       timesOf(arrivals, soundingKey(kHalfBeatKey)));
    table.add("conducted note interval error", "ms", errors,
              "strikes every " + std::to_string(kBeatMs) + " ms from batonsim, 24 ticks a beat");
}

// Waiting at the first beat, with batonsim reporting the sticks' positions every 20 ms.
void conductorIdle(const Setup& setup, ResultTable& table) {
    ConductorRig rig(setup, 4, true);
    Program batonsim = rig.baton(setup, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    measure::addCpuCost("idle CPU, conductor at a beat, reports on", rig.screen(), table);
}

void conductorPlaying(const Setup& setup, ResultTable& table) {
    ConductorRig rig(setup, kConductedBeats + 10, true);
    Program batonsim = rig.baton(setup, {"--beat-ms", std::to_string(kBeatMs)});
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettlingBeats * kBeatMs));
    measure::addCpuCost("CPU while conducted, conductor", rig.screen(), table);
}

void conductorBursts(const Setup& setup, ResultTable& table) {
    for (const int multiple : measure::kBurstMultiples) {
        burst(setup, multiple, table);
    }
}

namespace {

constexpr int kViewReaders = 5;
constexpr int kViewStrikeRounds = 150;
constexpr int kStickReportMs = 10;

// Both sticks' position reports, as the baton sends them while it reports.
const FifoWriter::Bytes kStickReports{0xA0, 8,  40, 0xA0, 9,  50, 0xA0, 10, 20,
                                      0xA0, 11, 80, 0xA0, 12, 70, 0xA0, 13, 20};

// Position reports into the baton's FIFO beside the strikes, whole messages a write, so that
// the view has the sticks to send on as well as the beats.
class StickReporter {
  public:
    explicit StickReporter(const std::string& batonIn)
        : writer(batonIn), thread([this] {
              while (!done) {
                  writer.write(kStickReports);
                  std::this_thread::sleep_for(std::chrono::milliseconds(kStickReportMs));
              }
          }) {}
    ~StickReporter() {
        done = true;
        thread.join();
    }

  private:
    FifoWriter writer;
    std::atomic<bool> done{false};
    std::thread thread;
};

// WebSocket clients of the view: some read everything as it comes, one never reads at all.
class ViewAudience {
  public:
    ViewAudience(int port, int readers) : stalled(port, false) {
        for (int n = 0; n < readers; ++n) {
            clients.push_back(std::make_unique<viewtest::WebSocketClient>(port));
        }
        for (auto& client : clients) {
            threads.emplace_back([this, reader = client.get()] {
                while (!done) {
                    if (reader->next(50)) {
                        ++messages;
                    }
                }
            });
        }
    }
    ~ViewAudience() {
        done = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    long heard() const { return messages; }

  private:
    viewtest::WebSocketClient stalled;
    std::vector<std::unique_ptr<viewtest::WebSocketClient>> clients;
    std::atomic<bool> done{false};
    std::atomic<long> messages{0};
    std::vector<std::thread> threads;
};

int viewPort(const Program& program) {
    if (!program.waitForText("the live view is at")) {
        throw std::runtime_error("conductor did not say where the view is");
    }
    std::smatch found;
    const std::string printed = program.printed();
    if (!std::regex_search(printed, found, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/"))) {
        throw std::runtime_error("conductor said no port for the view");
    }
    return std::stoi(found[1]);
}

}  // namespace

void strikeToSoundWithView(const Setup& setup, ResultTable& table) {
    for (const char* timing : {"", "--exact"}) {
        for (const bool viewed : {false, true}) {
            std::vector<std::string> options;
            if (*timing != '\0') {
                options.push_back(timing);
            }
            if (viewed) {
                options.insert(options.end(), {"--view", "0"});
            }
            Samples figure;
            long heard = 0;
            {
                ConductorRig rig(setup, kViewStrikeRounds + 10, false, options);
                const StickReporter sticks(rig.path("baton-in"));
                std::unique_ptr<ViewAudience> audience;
                if (viewed) {
                    audience = std::make_unique<ViewAudience>(viewPort(rig.screen()), kViewReaders);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                figure = measure::latency(rig.input(), rig.output(), kStickOneTrigger,
                                          measure::isSoundingNote, kViewStrikeRounds, 120, 170);
                heard = audience ? audience->heard() : 0;
            }
            const std::string label = std::string("strike to sound, conductor") +
                                      (*timing != '\0' ? ", --exact" : "") +
                                      (viewed ? ", --view: 5 clients read, 1 never" : ", no view");
            table.add(label, "ms", figure,
                      viewed ? "sticks every 10 ms; the readers took " + std::to_string(heard) +
                                   " messages"
                             : "sticks every 10 ms");
        }
    }
}

}  // namespace figures
