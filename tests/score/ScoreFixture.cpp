/*
 * Builds score events and MIDI messages as bytes, and runs a player inside a temporary directory
 * whose files hold its scores and its output. The constructor enters the directory and opens both
 * outputs; the destructor goes back. Tests write a score, move currentTime on with runUntil or
 * strike, and compare what reached synth.mid or baton.mid.
 */
#include "tests/score/ScoreFixture.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

namespace {

std::string workingDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? path : "/";
}

}  // namespace

// The length byte counts itself, the type and the delta, so {1, 60, 50} gives 6; data may hold at
// most 252 bytes.
Bytes scoreEvent(int type, int delta, const Bytes& data) {
    Bytes event = {static_cast<std::uint8_t>(3 + data.size()), static_cast<std::uint8_t>(type),
                   static_cast<std::uint8_t>(delta)};
    event.insert(event.end(), data.begin(), data.end());
    return event;
}

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Channels count from 0 here.
Bytes noteOnBytes(int channel, int key, int velocity) {
    return {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(velocity)};
}

Bytes controlBytes(int channel, int controller, int value) {
    return {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
            static_cast<std::uint8_t>(value)};
}

ScoreFixture::ScoreFixture()
    : PlayerRig("synth.mid", "baton.mid"), previousDirectory(workingDirectory()) {
    EXPECT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(synthOut.open(0), 0);
    EXPECT_EQ(batonOut.open(1), 0);
}

ScoreFixture::~ScoreFixture() {
    // Leaves the temporary directory before the members and the base are destroyed.
    EXPECT_EQ(::chdir(previousDirectory.c_str()), 0);
}

void ScoreFixture::writeScore(const std::string& fileName, const Bytes& bytes) {
    std::remove(dir.file(fileName).c_str());
    testsupport::writeBytes(dir.file(fileName), bytes);
}

// Returns only the bytes added since the last call; calling it and ignoring the result discards
// them.
Bytes ScoreFixture::takeSynthBytes() {
    Bytes all = testsupport::readFileBytes(dir.file("synth.mid"));
    Bytes fresh(all.begin() + static_cast<std::ptrdiff_t>(synthBytesSeen), all.end());
    synthBytesSeen = all.size();
    return fresh;
}

Bytes ScoreFixture::batonBytes() const {
    return testsupport::readFileBytes(dir.file("baton.mid"));
}

// Opens score0.p through nextScore, then drops the printed heading and the bytes sent.
void ScoreFixture::startWith(const Bytes& score) {
    writeScore("score0.p", score);
    testing::internal::CaptureStdout();
    player.nextScore();
    testing::internal::GetCapturedStdout();
    takeSynthBytes();
}

// Steps through every time value; a time already reached does nothing.
void ScoreFixture::runUntil(int time) {
    while (currentTime < time) {
        ++currentTime;
        player.playbackStep();
    }
}

// The player steps at this time first without the trigger, then again with it.
void ScoreFixture::strike(int time) {
    runUntil(time);
    readings.trigger1Pending = 1;
    readings.trigger1Time = time;
    player.playbackStep();
}
