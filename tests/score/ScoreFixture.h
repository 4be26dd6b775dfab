#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PlayerRig.h"
#include "tests/support/TestSupport.h"

using Bytes = std::vector<std::uint8_t>;

// One score event as the file holds it: length, type, delta, data.
Bytes scoreEvent(int type, int delta, const Bytes& data = {});
Bytes joined(const std::vector<Bytes>& parts);
Bytes noteOnBytes(int channel, int key, int velocity);
Bytes controlBytes(int channel, int controller, int value);

// A player whose synthesizer and baton outputs are stream devices in a fresh folder, which is
// also the working directory, so score files written there are the ones the player opens.
class ScoreFixture : public ::testing::Test, protected testsupport::PlayerRig {
  protected:
    ScoreFixture();
    ~ScoreFixture() override;

    void writeScore(const std::string& fileName, const Bytes& bytes);
    // The bytes that reached the synthesizer since the last call.
    Bytes takeSynthBytes();
    Bytes batonBytes() const;
    // Opens score0.p (written from the events) and starts it, then forgets the start's bytes.
    void startWith(const Bytes& score);
    // Runs playback passes with currentTime at each millisecond up to the given time.
    void runUntil(int time);
    void strike(int time);

  private:
    std::string previousDirectory;
    std::size_t synthBytesSeen = 0;
};
