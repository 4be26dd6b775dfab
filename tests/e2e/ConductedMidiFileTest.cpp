// MIDI files made into scores by scorec, played by the real conductor: by the baton's strikes
// and in no-baton mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using e2e::ConductorStage;
using e2e::MidiMessage;

// 480 ms a quarter note at 48 ticks a quarter: a file tick is a 10 ms score tick.
const Bytes kTempo{0x00, 0xFF, 0x51, 0x03, 0x07, 0x53, 0x00};
const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};
// Everything the conductor sends when it opens and starts a score.
constexpr std::size_t kScoreStartMessages = 16 + 32;

Bytes track(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    all.insert(all.end(), kEnd.begin(), kEnd.end());
    return all;
}

class ConductedMidiFile : public ConductorStage {
  protected:
    // The file, through scorec, becomes the score the conductor opens first.
    void convertToFirstScore(const Bytes& midiFile) {
        testsupport::writeBytes(parent("song.mid"), midiFile);
        const std::string command = std::string(SCOREC_BINARY) + " " + parent("song.mid") + " " +
                                    work("score0.p") + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::size_t noteOnsHeard() const {
        std::size_t count = 0;
        for (const MidiMessage& message : synthMessages()) {
            count += message.isNoteOn() ? 1 : 0;
        }
        return count;
    }
};

// A bar of 3/4 and a bar of 2/4, a note on every beat: each strike sounds its beat's note and
// no more, and the second bar's number comes in the run from the third beat to the fourth.
TEST_F(ConductedMidiFile, WaitsAtEveryBeatAndPrintsEachMeasure) {
    convertToFirstScore(testsupport::midiFileBytes(
        0, 48, {track({kTempo, {0x00, 0xFF, 0x58, 0x04, 3,    2,    24, 8,  0x00, 0x91, 60,   90,
                                0x28, 0x81, 60,   0,    0x08, 0x91, 62, 90, 0x28, 0x81, 62,   0,
                                0x08, 0x91, 64,   90,   0x28, 0x81, 64, 0,  0x08, 0xFF, 0x58, 0x04,
                                2,    2,    24,   8,    0x00, 0x91, 65, 90, 0x28, 0x81, 65,   0,
                                0x08, 0x91, 67,   90,   0x28, 0x81, 67, 0}})}));
    startSimulator();
    startReady();
    for (std::size_t beat = 1; beat <= 5; ++beat) {
        simulator->command("strike 1 100");
        ASSERT_TRUE(testsupport::waitFor([&] { return noteOnsHeard() >= beat; }))
            << "beat " << beat << "\n"
            << program->screen();
        // Twice the written beat: the next note still waits for its strike.
        std::this_thread::sleep_for(std::chrono::milliseconds(960));
        EXPECT_EQ(noteOnsHeard(), beat) << program->screen();
        if (beat < 3) {
            EXPECT_EQ(program->screen().find("measure= 2 "), std::string::npos) << "beat " << beat;
        } else if (beat == 3) {
            EXPECT_TRUE(program->waitForText("measure= 2 ")) << program->screen();
        }
    }
    for (const MidiMessage& message : synthMessages()) {
        if (message.isNoteOn()) {
            EXPECT_EQ(message.status, 0x91);
            EXPECT_EQ(message.data2, 90);
        }
    }
}

// Every note, velocity, channel, program and controller of a file, in order, from the score
// played by the clock.
TEST_F(ConductedMidiFile, PlaysTheFileAsWrittenInNoBatonMode) {
    convertToFirstScore(testsupport::midiFileBytes(
        1, 48,
        {track({kTempo}),
         // Channel 0: a program, a volume, a note struck again while it sounds, sustain.
         track({{0x00, 0xC0, 5, 0x00, 0xB0, 7,  90, 0x00, 0x90, 60, 100, 0x18, 0x90, 60, 80, 0x18,
                 0x80, 60,   0, 0x18, 0x80, 60, 0,  0x00, 0xB0, 64, 127, 0x18, 0xB0, 64, 0}}),
         // Channel 3: a note, a bend, channel pressure (which a score cannot carry).
         track({{0x0C, 0x93, 40, 64, 0x18, 0xE3, 0, 96, 0x04, 0xD3, 20, 0x38, 0x83, 40, 0}})}));
    startReady();
    program->type("n");
    ASSERT_TRUE(program->waitForText("END OF SCORE\n")) << program->screen();
    const std::vector<MidiMessage> expected{{0xC0, 5, 0},   {0xB0, 7, 90},  {0x90, 60, 100},
                                            {0x93, 40, 64}, {0x90, 60, 80}, {0xE3, 0, 96},
                                            {0x90, 60, 0},  {0x90, 60, 0},  {0xB0, 64, 127},
                                            {0xB0, 64, 0},  {0x93, 40, 0}};
    const std::vector<MidiMessage> messages = synthMessages();
    ASSERT_GE(messages.size(), kScoreStartMessages + expected.size());
    EXPECT_EQ(std::vector<MidiMessage>(messages.begin() + kScoreStartMessages,
                                       messages.begin() + kScoreStartMessages + expected.size()),
              expected);
}

}  // namespace
