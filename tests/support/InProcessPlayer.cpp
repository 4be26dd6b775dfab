/*
 * Runs the real player inside the process on a simulated clock and records the notes it sends. The
 * constructor writes the score to a folder, opens the outputs, picks the timing mode and starts
 * the player; play() then moves the clock from strike to strike. Each step of the clock goes
 * through pass(), which sets both forms of the time, runs one playback step and collects the new
 * bytes from the synthesizer's file.
 */
#include "tests/support/InProcessPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "conductor/follow/BeatFollower.h"
#include "conductor/player/ScoreList.h"

namespace testsupport {
namespace {

// The player prints the score's name and its measures on standard output, which is the bench's
// table.
class QuietOutput {
  public:
    // Text already buffered is flushed first, so that it still reaches the real output and not
    // /dev/null.
    QuietOutput() {
        std::fflush(stdout);
        ::dup2(null, 1);
    }
    // The player's buffered text has to be flushed while descriptor 1 still leads to /dev/null, or
    // it would appear once the output is restored.
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

  private:
    // A duplicate of standard output, taken before the constructor's body redirects descriptor 1.
    int saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
};

}  // namespace

InProcessPlayer::InProcessPlayer(const Bytes& score, Mode mode, RehearsalMemory rehearsal,
                                 Source source)
    : PlayerRig("synth", "baton"), mode(mode) {
    testsupport::writeBytes(dir.file(source == Source::Score ? "score0.p" : "piece.mid"), score);
    if (synthOut.open(0) != 0 || batonOut.open(1) != 0) {
        throw std::runtime_error("the player's outputs did not open");
    }
    if (mode == Mode::Exact) {
        player.useExactTiming(passTime);
    } else if (mode == Mode::Follow) {
        player.useFollowMode(passTime, BeatFollower::kDefaultWait);
        player.followRehearsal(std::move(rehearsal));
    }
    // Comes last because the score is opened here, after the outputs are open and the timing mode
    // is set.
    start(source);
}

void InProcessPlayer::command(const std::function<void(ScorePlayer&)>& keys) {
    const QuietOutput quiet;
    keys(player);
}

// Plays up to each strike, delivers it as a pending trigger and runs a pass at that moment. The
// strikes should be in ascending order, as nothing here sorts them. In whole-millisecond mode a
// strike at 12.7 is delivered at 12.
void InProcessPlayer::play(const std::vector<double>& strikes, double end) {
    const QuietOutput quiet;
    const bool exact = mode != Mode::WholeMillisecond;
    for (const double strike : strikes) {
        if (exact) {
            sleepUntil(strike);
        } else {
            runUntil(static_cast<int>(std::floor(strike)));
        }
        readings.trigger1Pending = 1;
        readings.trigger1Time = currentTime;
        pass(exact ? strike : currentTime);
    }
    if (exact) {
        sleepUntil(end);
    } else {
        runUntil(static_cast<int>(end));
    }
}

void InProcessPlayer::start(Source source) {
    const QuietOutput quiet;
    // The working directory changes for the whole process and stays changed. The result is checked
    // below, together with whether the score opened.
    const int chdirFailed = ::chdir(dir.path().c_str());
    if (source == Source::MidiFile) {
        ScoreList piece;
        if (!piece.readPieces({dir.file("piece.mid")})) {
            throw std::runtime_error(piece.getError());
        }
        player.setScores(std::move(piece));
    }
    player.nextScore();
    if (chdirFailed != 0 || !player.isScoreOpen()) {
        throw std::runtime_error("the bench score did not open");
    }
    // The stream starts at the beginning of the file, so the first collect() also takes in what
    // the player sent while starting.
    synth.open(dir.file("synth"), std::ios::binary);
}

void InProcessPlayer::runUntil(int time) {
    while (currentTime < time) {
        pass(currentTime + 1);
    }
}

// Steps from one wake time of the player to the next, leaving out the moments between them, and
// ends with a pass at the time asked for.
void InProcessPlayer::sleepUntil(double time) {
    for (auto wake = player.wakeTime(); wake && *wake < time; wake = player.wakeTime()) {
        // A wake time already past is handled at the present moment, so the clock does not run
        // backwards.
        pass(std::max(*wake, passTime));
    }
    pass(time);
}

void InProcessPlayer::pass(double time) {
    passTime = time;
    // The whole-millisecond clock is the exact time rounded down, so the two do not drift apart.
    currentTime = static_cast<int>(std::floor(time));
    player.playbackStep();
    collect(time);
}

// What the synthesizer received since the last pass: the file is only ever appended to.
void InProcessPlayer::collect(double time) {
    // The previous read ended at the end of the file and left the stream in that state; without
    // clearing it no later bytes would be read.
    synth.clear();
    const Bytes fresh((std::istreambuf_iterator<char>(synth)), std::istreambuf_iterator<char>());
    for (const std::uint8_t byte : fresh) {
        if (byte >= 0x80) {
            // The status outlives the message it began, since MIDI lets further messages leave it
            // out: 90 60 64 61 64 in hexadecimal is two notes. Status and data are kept between
            // calls, so a message may also be split across two passes.
            status = byte;
            data.clear();
            continue;
        }
        data.push_back(byte);
        const int kind = status >> 4;
        // Program change (C) and channel pressure (D) carry one data byte, the other channel
        // messages two.
        const std::size_t length = kind == 0xC || kind == 0xD ? 1 : 2;
        if (data.size() < length) {
            continue;
        }
        if (kind == 0x9 && data[1] != 0) {
            sounded.push_back({time, status & 0x0F, data[0]});
            // Each note on the first channel also records the player's tempo at that moment.
            if ((status & 0x0F) == 0) {
                tempos.push_back(player.getState().tempo);
            }
        }
        data.clear();
    }
}

}  // namespace testsupport
