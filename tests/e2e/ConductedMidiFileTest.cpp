// MIDI files made into scores by scorec, played by the real conductor (by the baton's strikes
// and in no-baton mode), and the recordings conductor --record makes of its performances.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using e2e::ConductorStage;
using e2e::MidiMessage;
using e2e::RecordedEvent;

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

// A bar of 3/4 and a bar of 2/4 on channel 1, a note on every beat: keys 60, 62, 64, 65, 67.
const Bytes kFiveBeats = testsupport::midiFileBytes(
    0, 48, {track({kTempo, {0x00, 0xFF, 0x58, 0x04, 3,    2,    24, 8,  0x00, 0x91, 60,   90,
                            0x28, 0x81, 60,   0,    0x08, 0x91, 62, 90, 0x28, 0x81, 62,   0,
                            0x08, 0x91, 64,   90,   0x28, 0x81, 64, 0,  0x08, 0xFF, 0x58, 0x04,
                            2,    2,    24,   8,    0x00, 0x91, 65, 90, 0x28, 0x81, 65,   0,
                            0x08, 0x91, 67,   90,   0x28, 0x81, 67, 0}})});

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

// Each strike sounds its beat's note and no more, and the second bar's number comes in the run
// from the third beat to the fourth.
TEST_F(ConductedMidiFile, WaitsAtEveryBeatAndPrintsEachMeasure) {
    convertToFirstScore(kFiveBeats);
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
// played by the clock, each at its time in the file: within one 10 ms score tick, beside the
// millisecond a pass the player gives each score event (the file makes 27 of them).
TEST_F(ConductedMidiFile, PlaysTheFileAsWrittenInNoBatonMode) {
    convertToFirstScore(testsupport::midiFileBytes(
        1, 48,
        {track({kTempo}),
         // Channel 0: a program, a volume, a note struck again while it sounds, sustain.
         track({{0x00, 0xC0, 5, 0x00, 0xB0, 7,  90, 0x00, 0x90, 60, 100, 0x18, 0x90, 60, 80, 0x18,
                 0x80, 60,   0, 0x18, 0x80, 60, 0,  0x00, 0xB0, 64, 127, 0x18, 0xB0, 64, 0}}),
         // Channel 3: a note, a bend, channel pressure (which a score cannot carry).
         track({{0x0C, 0x93, 40, 64, 0x18, 0xE3, 0, 96, 0x04, 0xD3, 20, 0x38, 0x83, 40, 0}})}));
    startReady({"--record", work("take.mid")});
    program->type("n");
    ASSERT_TRUE(program->waitForText("END OF SCORE\n")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    struct Timed {
        MidiMessage message;
        int ms;  // in the file, from its start
    };
    const std::vector<Timed> expected{
        {{0xC0, 5, 0}, 0},      {{0xB0, 7, 90}, 0},   {{0x90, 60, 100}, 0}, {{0x93, 40, 64}, 120},
        {{0x90, 60, 80}, 240},  {{0xE3, 0, 96}, 360}, {{0x90, 60, 0}, 480}, {{0x90, 60, 0}, 720},
        {{0xB0, 64, 127}, 720}, {{0xB0, 64, 0}, 960}, {{0x93, 40, 0}, 960}};
    const std::vector<MidiMessage> messages = synthMessages();
    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    std::vector<RecordedEvent> played;
    for (const RecordedEvent& event : *recording) {
        if (event.message.status != 0) {
            played.push_back(event);
        }
    }
    ASSERT_GE(messages.size(), kScoreStartMessages + expected.size());
    ASSERT_GE(played.size(), kScoreStartMessages + expected.size());
    const int startMs = static_cast<int>(played[kScoreStartMessages].ms);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[kScoreStartMessages + i], expected[i].message) << i;
        EXPECT_EQ(played[kScoreStartMessages + i].message, expected[i].message) << i;
        EXPECT_NEAR(static_cast<int>(played[kScoreStartMessages + i].ms) - startMs, expected[i].ms,
                    10 + 27)
            << i;
    }
}

// A strike of stick 1, then the beat it releases, each kept as a marker where it fell, the
// measure numbers and the score's name beside them, before the notes they bring.
TEST_F(ConductedMidiFile, RecordingMarksEveryStrikeBeatAndMeasure) {
    convertToFirstScore(kFiveBeats);
    startSimulator();
    startReady({"--record", work("take.mid")});
    for (std::size_t beat = 1; beat <= 5; ++beat) {
        simulator->command("strike 1 " + std::to_string(90 + beat));
        ASSERT_TRUE(testsupport::waitFor([&] { return noteOnsHeard() >= beat; }))
            << program->screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(program->waitForText("SCORE1       \n")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    std::vector<std::string> markers;
    for (const RecordedEvent& event : *recording) {
        if (event.message.status == 0) {
            markers.push_back(event.marker);
        } else if (event.message.isNoteOn() && event.message.status == 0x91) {
            markers.push_back("note " + std::to_string(event.message.data1));
        }
    }
    const std::vector<std::string> expected{
        "score0.p", "measure 1", "strike 91", "beat 1",  "note 60",   "strike 92", "beat 2",
        "note 62",  "strike 93", "beat 3",    "note 64", "measure 2", "strike 94", "beat 4",
        "note 65",  "strike 95", "beat 5",    "note 67", "score1.p",  "measure 1"};
    ASSERT_GE(markers.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(markers.begin(), markers.begin() + expected.size()),
              expected);
    for (std::size_t i = 1; i < recording->size(); ++i) {
        EXPECT_LE((*recording)[i - 1].ms, (*recording)[i].ms);
    }
}

struct Ending : e2e::NamedCase {
    int signal;
};

class RecordingEnded : public ConductedMidiFile, public ::testing::WithParamInterface<Ending> {};

// Ended by a signal in the middle of a score, the program leaves a recording that a player
// reads, with every message it sent up to the signal; and while it plays, the file on disk is
// readable and growing.
TEST_P(RecordingEnded, MidPerformanceLeavesAReadableRecordingOfEverything) {
    startReady({"--record", work("take.mid")});
    program->type("n");
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto sofar = e2e::recordingOf(work("take.mid"));
        return sofar.has_value() && e2e::messagesOf(*sofar).size() > kScoreStartMessages + 4;
    })) << program->screen();
    program->sendSignal(GetParam().signal);
    ASSERT_EQ(program->waitForExit(), 128 + GetParam().signal) << program->screen();
    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    EXPECT_EQ(e2e::messagesOf(*recording), synthMessages());
    EXPECT_TRUE(e2e::soundingNotes(e2e::messagesOf(*recording)).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordingEnded,
                         ::testing::Values(Ending{"Interrupt", SIGINT},
                                           Ending{"Terminate", SIGTERM}, Ending{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConductedMidiFile, UnwritableRecordingIsRefusedBeforeAnyDeviceOpens) {
    start({"--record", parent("no/such/folder/take.mid")});
    ASSERT_EQ(program->waitForExit(), 1);
    EXPECT_EQ(program->screen(), "conductor: --record: cannot write " +
                                     parent("no/such/folder/take.mid") +
                                     "; name a file in a folder you can write to\n");
    EXPECT_FALSE(std::filesystem::exists(work("synth")));
    EXPECT_TRUE(batonBytes().empty());
}

struct RefusedRecording : e2e::NamedCase {
    const char* file;  // as given to --record, in work/
    int status;
    const char* line;  // after "conductor: "
};

class RecordingRefused : public ConductedMidiFile,
                         public ::testing::WithParamInterface<RefusedRecording> {};

// Refused with one line before any device opens; a take already there stays byte for byte.
TEST_P(RecordingRefused, BeforeAnyDeviceOpensAndAnEarlierTakeIsKept) {
    const Bytes earlier = testsupport::midiFileBytes(0, 500, {track({})});
    testsupport::writeBytes(work("take.mid"), earlier);
    start({"--record", GetParam().file});
    ASSERT_EQ(program->waitForExit(), GetParam().status) << program->screen();
    EXPECT_EQ(program->screen(), std::string("conductor: ") + GetParam().line + "\n");
    EXPECT_FALSE(std::filesystem::exists(work("synth")));
    EXPECT_TRUE(batonBytes().empty());
    EXPECT_EQ(testsupport::readFileBytes(work("take.mid")), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RecordingRefused,
    ::testing::Values(RefusedRecording{{"AnExistingTake"},
                                       "take.mid",
                                       2,
                                       "--record: take.mid exists, and a take is never written "
                                       "over; name a new file, or move that one away first"},
                      RefusedRecording{{"AnEmptyName"},
                                       "",
                                       2,
                                       "--record needs FILE.mid, not an empty name; try "
                                       "'conductor --help'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
