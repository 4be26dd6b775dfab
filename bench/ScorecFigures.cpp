// The figure of scorec: how fast it turns a large MIDI file into a score, and the memory it
// takes, for a file and one ten times smaller, so that growth with the file shows; and the
// memory a note takes on the way back, from a million-note score to a MIDI file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/BenchClock.h"
#include "bench/Figures.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"

extern char** environ;

namespace figures {
namespace {

constexpr int kChannels = 16;
constexpr int kTicksPerQuarter = 480;
constexpr int kRuns = 3;

// Every channel plays eighth notes of its own keys and velocities, a bar of 4/4 at a time, and
// every bar has a tempo of its own, between 100 and 140 bpm.
void writeFile(const std::string& path, int notes) {
    MidiFile file;
    file.setFormat(1);
    file.setTicksPerQuarter(kTicksPerQuarter);
    const std::size_t conductorTrack = file.addTrack();
    const int eighths = notes / kChannels;
    const int eighth = kTicksPerQuarter / 2;
    for (int bar = 0; bar * 8 < eighths; ++bar) {
        const int microseconds = 60000000 / (100 + bar * 7 % 41);
        file.addMeta(conductorTrack, static_cast<std::uint32_t>(bar * 8 * eighth), MidiFile::kTempo,
                     {char(microseconds >> 16), char(microseconds >> 8), char(microseconds)});
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        const std::size_t track = file.addTrack();
        for (int n = 0; n < eighths; ++n) {
            const auto tick = static_cast<std::uint32_t>(n * eighth);
            const int key = 36 + (channel * 5 + n * 7) % 60;
            file.addChannelMessage(track, tick, 0x90 | channel, key, 40 + n % 80);
            file.addChannelMessage(track, tick + eighth - 10, 0x80 | channel, key, 0);
        }
    }
    const std::vector<std::uint8_t> bytes = file.write();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Written by a child process: a started program's peak memory counts what the bench held when
// it started, so the bench must stay small.
std::string generatedFile(const std::string& path, int notes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        writeFile(path, notes);
        std::_Exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

struct Conversion {
    double seconds;
    double peakMegabytes;
};

Conversion convert(const measure::Setup& setup, const std::string& input,
                   const std::string& output) {
    const std::string binary = setup.binary("scorec");
    const char* const argv[] = {binary.c_str(), input.c_str(), output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto started = BenchClock::now();
    const int failed = posix_spawn(&pid, binary.c_str(), &actions, nullptr,
                                   const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + binary);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = millisecondsBetween(started, BenchClock::now()) / 1000;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("scorec failed on " + input);
    }
    return {seconds, usage.ru_maxrss / 1024.0};
}

// The score of the million-note file back into a MIDI file: the bytes each note takes above
// what a 16-note score takes.
void scoreToMidiMemory(const measure::Setup& setup, const testsupport::TempDir& dir,
                       ResultTable& table) {
    constexpr int kNotes = 1000000;
    convert(setup, generatedFile(dir.file("notes.mid"), kNotes), dir.file("notes.p"));
    convert(setup, generatedFile(dir.file("tiny.mid"), kChannels), dir.file("tiny.p"));
    const double floorMegabytes =
        convert(setup, dir.file("tiny.p"), dir.file("tiny-back.mid")).peakMegabytes;
    Samples perNote;
    Samples seconds;
    for (int run = 0; run < kRuns; ++run) {
        const Conversion conversion = convert(setup, dir.file("notes.p"), dir.file("back.mid"));
        perNote.add((conversion.peakMegabytes - floorMegabytes) * 1024 * 1024 / kNotes);
        seconds.add(conversion.seconds);
    }
    char note[96];
    std::snprintf(note, sizeof note, "%.3f s a conversion, above the %.1f MB of a 16-note score",
                  seconds.median(), floorMegabytes);
    table.add("scorec, 1,000,000-note score to MIDI, peak memory a note", "B", perNote, note);
}

}  // namespace

void scorecConversion(const measure::Setup& setup, ResultTable& table) {
    testsupport::TempDir dir;
    double medianSeconds[2] = {};
    double medianMegabytes[2] = {};
    const int sizes[2] = {100000, 1000000};
    for (int s = 0; s < 2; ++s) {
        const std::string input = generatedFile(dir.file("notes.mid"), sizes[s]);
        Samples rate;
        Samples memory;
        Samples seconds;
        for (int run = 0; run < kRuns; ++run) {
            const Conversion conversion = convert(setup, input, dir.file("notes.p"));
            rate.add(sizes[s] / conversion.seconds);
            memory.add(conversion.peakMegabytes);
            seconds.add(conversion.seconds);
        }
        medianSeconds[s] = seconds.median();
        medianMegabytes[s] = memory.median();
        const std::string name = "scorec, " + std::to_string(sizes[s]) + " notes";
        char note[96];
        std::snprintf(note, sizeof note, "%.3f s a conversion", seconds.median());
        table.add(name + ", notes per second", "n/s", rate, note);
        table.add(name + ", peak memory", "MB", memory);
    }
    // What the program takes whatever the file: its code, libraries and stacks.
    const double floorMegabytes =
        convert(setup, generatedFile(dir.file("tiny.mid"), kChannels), dir.file("tiny.p"))
            .peakMegabytes;
    char note[160];
    std::snprintf(note, sizeof note,
                  "ten times the notes: %.1fx the time, %.1fx the memory above the %.1f MB of "
                  "a 16-note file",
                  medianSeconds[1] / medianSeconds[0],
                  (medianMegabytes[1] - floorMegabytes) / (medianMegabytes[0] - floorMegabytes),
                  floorMegabytes);
    table.add("scorec growth, 100,000 to 1,000,000 notes", "-", Samples(), note);
    scoreToMidiMemory(setup, dir, table);
}

}  // namespace figures
