// kovex_bench: latency, timing accuracy, idle cost and input bursts of the real programs, over
// stream devices. Usage: kovex_bench BIN_DIR [FIGURE...], where FIGURE is one of the names
// below; without any, every figure runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bench/Figures.h"

namespace {

struct Figure {
    const char* name;
    void (*run)(const measure::Setup&, ResultTable&);
};

// The order here is the order of running, whatever the order of names on the command line. The
// usage text lists the names from this same table, so a new entry shows up there by itself.
const Figure kFigures[] = {
    {"strike", figures::strikeToSound},
    {"osc", figures::strikeToSoundWithOsc},
    {"chord", figures::chordAndOffBeat},
    {"key", figures::keyToSweep},
    {"sweep", figures::sweepTiming},
    {"tempo", figures::conductedTempo},
    {"idle-conductor", figures::conductorIdle},
    {"idle-rillando", figures::rillandoIdle},
    {"playing-conductor", figures::conductorPlaying},
    {"playing-rillando", figures::rillandoPlaying},
    {"burst-conductor", figures::conductorBursts},
    {"burst-rillando", figures::rillandoBursts},
    {"scorec", figures::scorecConversion},
    {"beats", figures::scoresAsCounted},
    {"link", figures::linkAndClock},
    {"follow", figures::followBesideDefault},
    {"view", figures::strikeToSoundWithView},
    {"performances", figures::followOnPerformances},
    {"rehearsal", figures::rehearsal},
};

// Names must match in full. A name given twice still runs its figure once, since the figures are
// walked and not the names.
bool chosen(const Figure& figure, const std::vector<std::string>& names) {
    if (names.empty()) {
        return true;
    }
    for (const std::string& name : names) {
        if (name == figure.name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Exits with 2 when the folder is not given or cannot be resolved, 1 when at least one figure
// failed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kovex_bench BIN_DIR [FIGURE...]\nfigures:");
        for (const Figure& figure : kFigures) {
            std::fprintf(stderr, " %s", figure.name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The programs run in folders of their own, so their paths must not be relative.
    char* binDir = ::realpath(argv[1], nullptr);
    // realpath also fails for a folder that does not exist, so a mistyped BIN_DIR stops here,
    // before a figure runs.
    if (binDir == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const measure::Setup setup{binDir};
    std::free(binDir);
    // With only BIN_DIR given the range is empty, which chosen takes as every figure. The argc
    // check above keeps argv + 2 from passing the end.
    const std::vector<std::string> names(argv + 2, argv + argc);
    ResultTable table;
    int failures = 0;
    for (const Figure& figure : kFigures) {
        if (!chosen(figure, names)) {
            continue;
        }
        std::fprintf(stderr, "running %s ...\n", figure.name);
        // Caught for each figure, so one that throws does not stop those after it. Rows it added
        // before throwing stay in the table: sweepTiming may fail in its --exact round with the
        // plain round's rows already in.
        try {
            figure.run(setup, table);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", figure.name, error.what());
            ++failures;
        }
    }
    // Printed once at the end, after failures too, so the figures that did run are not lost.
    table.print();
    std::printf(
        "For scale: a MIDI cable carries a byte in 0.32 ms, a note-on in 0.96 ms and a "
        "stick trigger report in 2.88 ms.\n");
    return failures == 0 ? 0 : 1;
}
