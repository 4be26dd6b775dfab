// MIDI files made into scores by scorec, played by the real conductor (by the baton's strikes
// and in no-baton mode), and the recordings conductor --record makes of its performances.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MessageText.h"
#include "tests/e2e/ConductorStage.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TakeFile.h"
#include "tests/support/TestSupport.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"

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

// What a recording marks of kFiveBeats conducted with strikes of 91 to 95, its notes among
// the markers.
const std::vector<std::string> kFiveBeatsMarked{
    "measure 1", "strike 91", "beat 1",    "note 60", "strike 92", "beat 2",
    "note 62",   "strike 93", "beat 3",    "note 64", "measure 2", "strike 94",
    "beat 4",    "note 65",   "strike 95", "beat 5",  "note 67"};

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

    std::vector<int> keysHeard() const {
        std::vector<int> keys;
        for (const MidiMessage& message : synthMessages()) {
            if (message.isNoteOn()) {
                keys.push_back(message.data1);
            }
        }
        return keys;
    }

    // Strikes stick 1 for each of the beats, each once the note before it has sounded.
    void conductBeats(std::size_t beats) {
        const std::size_t heard = noteOnsHeard();
        for (std::size_t beat = 1; beat <= beats; ++beat) {
            simulator->command("strike 1 " + std::to_string(90 + beat));
            ASSERT_TRUE(testsupport::waitFor([&] { return noteOnsHeard() >= heard + beat; }))
                << program->screen();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }

    // The recording's markers in order, its note-ons on channel 2 among them as "note KEY".
    std::vector<std::string> markersAndNotes(const std::string& path) const {
        const auto recording = e2e::recordingOf(path);
        EXPECT_TRUE(recording.has_value());
        std::vector<std::string> markers;
        for (const RecordedEvent& event : recording.value_or(std::vector<RecordedEvent>{})) {
            if (event.message.status == 0) {
                markers.push_back(event.marker);
            } else if (event.message.isNoteOn() && event.message.status == 0x91) {
                markers.push_back("note " + std::to_string(event.message.data1));
            }
        }
        return markers;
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
    conductBeats(5);
    ASSERT_TRUE(program->waitForText("SCORE1       \n")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    std::vector<std::string> expected = {"score0.p"};
    expected.insert(expected.end(), kFiveBeatsMarked.begin(), kFiveBeatsMarked.end());
    expected.insert(expected.end(), {"score1.p", "measure 1"});
    const std::vector<std::string> markers = markersAndNotes(work("take.mid"));
    ASSERT_GE(markers.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(markers.begin(), markers.begin() + expected.size()),
              expected);
    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    for (std::size_t i = 1; i < recording->size(); ++i) {
        EXPECT_LE((*recording)[i - 1].ms, (*recording)[i].ms);
    }
}

// --bars 2 --loop: the second bar alone, round and round under the strikes, each time from its
// first note, every note ended; and the recording read back through tempoplot's tempo map puts
// every note within a millisecond of where it sounded.
TEST_F(ConductedMidiFile, LoopsThePassageAndItsTakeBecomesATempoMap) {
    testsupport::writeBytes(work("song.mid"), kFiveBeats);
    startSimulator();
    startReady({"--record", work("take.mid"), "--bars", "2", "--loop", "song.mid"},
               kStandardMidiDef, "SCORE song.mid\n");
    conductBeats(6);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty()) << "notes left sounding before Q";
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    EXPECT_EQ(keysHeard(), (std::vector<int>{65, 67, 65, 67, 65, 67}));

    const testsupport::ProgramRun mapped = testsupport::runProgram(
        TEMPOPLOT_BINARY, {"--tempo-map", "led.mid", "take.mid"}, {}, work(""));
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    const auto take = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(take);
    std::vector<double> sounded;
    double firstBeat = -1;
    for (const RecordedEvent& event : *take) {
        if (event.message.isNoteOn()) {
            sounded.push_back(event.ms);
        } else if (firstBeat < 0 && event.marker.rfind("beat ", 0) == 0) {
            firstBeat = event.ms;
        }
    }
    const Bytes bytes = testsupport::readFileBytes(work("led.mid"));
    MidiFile led;
    ASSERT_TRUE(led.read(bytes.data(), bytes.size())) << led.getError();
    const MidiTempoMap times(led);
    std::vector<double> placed;
    for (const MidiFile::Track& track : led.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.kind() == 0x90 && event.isChannelMessage() && event.data2 != 0) {
                placed.push_back(times.milliseconds(event.tick) + firstBeat);
            }
        }
    }
    ASSERT_EQ(placed.size(), sounded.size());
    for (std::size_t i = 0; i < sounded.size(); ++i) {
        EXPECT_NEAR(placed[i], sounded[i], 1.0) << "note " << i;
    }
}

// A MIDI file and a score named on the command line play in that order in place of the
// numbered scores, each named by its own file on the screen, in the recording and in what
// tempoplot makes of it; after the last, playback stops.
TEST_F(ConductedMidiFile, PiecesNamedPlayInTurnUnderTheirOwnNames) {
    testsupport::writeBytes(work("song.mid"), kFiveBeats);
    // A measure, a beat with key 72 on track 2, a beat that ends it.
    testsupport::writeBytes(work("other.p"),
                            {3, 36, 0, 3, 2, 0, 6, 22, 0, 2, 72, 90, 3, 2, 24, 5, 23, 0, 2, 72});
    startSimulator();
    startReady({"--record", work("take.mid"), "song.mid", "other.p"}, kStandardMidiDef,
               "SCORE song.mid\n");
    conductBeats(5);
    ASSERT_TRUE(program->waitForText("END OF SCORE\nSCORE other.p\n")) << program->screen();
    ASSERT_TRUE(program->waitForText("measure= 1 ")) << program->screen();
    conductBeats(1);
    simulator->command("strike 1 92");
    ASSERT_TRUE(program->waitForText("END OF SCORE\nEND OF THE PIECES")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    EXPECT_EQ(keysHeard(), (std::vector<int>{60, 62, 64, 65, 67, 72}));
    std::vector<std::string> expected = {"song.mid"};
    expected.insert(expected.end(), kFiveBeatsMarked.begin(), kFiveBeatsMarked.end());
    expected.insert(expected.end(), {"other.p", "measure 1", "strike 91", "beat 1", "note 72",
                                     "strike 92", "beat 2"});
    EXPECT_EQ(markersAndNotes(work("take.mid")), expected);

    const testsupport::ProgramRun drawn = testsupport::runProgram(
        TEMPOPLOT_BINARY, {"--score", "song.mid", "--csv", "-", "take.mid"}, {}, work(""));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::vector<std::string> scoreColumn;
    std::istringstream rows(drawn.out);
    std::string row;
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        scoreColumn.push_back(row.substr(0, row.find(',')));
    }
    EXPECT_EQ(scoreColumn, (std::vector<std::string>{"song.mid", "song.mid", "song.mid", "song.mid",
                                                     "song.mid", "other.p", "other.p"}))
        << drawn.out;
}

// s song, with song.mid beside the numbered scores and no song.p: the MIDI file, converted as
// scorec converts it, is the score z starts, and the recording names it.
TEST_F(ConductedMidiFile, SelectedNameWithOnlyItsMidiFilePlaysThatFile) {
    testsupport::writeBytes(work("song.mid"), kFiveBeats);
    startSimulator();
    startReady({"--record", work("take.mid")});
    program->type("s");
    ASSERT_TRUE(program->waitForText("type name of score file \n")) << program->screen();
    program->type(" song\n");
    ASSERT_TRUE(program->waitForText("playing existing .p file \n")) << program->screen();
    const std::size_t before = keysHeard().size();
    program->type("z");
    ASSERT_TRUE(program->waitForText("measure= 1 ")) << program->screen();
    conductBeats(5);
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    const std::vector<int> keys = keysHeard();
    EXPECT_EQ(std::vector<int>(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end()),
              (std::vector<int>{60, 62, 64, 65, 67}));
    std::vector<std::string> markers = markersAndNotes(work("take.mid"));
    const auto named = std::find(markers.begin(), markers.end(), "song.mid");
    ASSERT_NE(named, markers.end());
    std::vector<std::string> expected = {"song.mid"};
    expected.insert(expected.end(), kFiveBeatsMarked.begin(), kFiveBeatsMarked.end());
    ASSERT_GE(markers.end() - named, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(named, named + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

// A piece played by the clock to its end (once: the list ends there), and midiview on the
// recording: every message and marker at the millisecond it was recorded, in order, worded
// as midiview words live messages.
TEST_F(ConductedMidiFile, MidiviewShowsEveryEventOfTheRecordingAtItsTime) {
    testsupport::writeBytes(work("song.mid"), kFiveBeats);
    startReady({"--record", work("take.mid"), "song.mid"}, kStandardMidiDef, "SCORE song.mid\n");
    program->type("n");
    ASSERT_TRUE(program->waitForText("END OF THE PIECES")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    const testsupport::ProgramRun shown =
        testsupport::runProgram(MIDIVIEW_BINARY, {"take.mid"}, {}, work(""));
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::istringstream lines(shown.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) {
        printed.push_back(line);
    }
    // The header, then what the recorder writes first: its tempo and the date of the take.
    ASSERT_EQ(printed.size(), 3 + recording->size()) << shown.out;
    EXPECT_EQ(printed[0], "Reading take.mid: a Standard MIDI File, format 0, 1 track");
    EXPECT_EQ(printed[1], "   0.000  tempo 120.00 bpm (500000 us a quarter)");
    EXPECT_EQ(printed[2].substr(0, 15), "   0.000  text ");
    for (std::size_t i = 0; i < recording->size(); ++i) {
        const RecordedEvent& event = (*recording)[i];
        char time[16];
        std::snprintf(time, sizeof time, "%8.3f  ", event.ms / 1000.0);
        const std::string text =
            event.message.status == 0 ? "marker " + event.marker : messageText(event.message);
        EXPECT_EQ(printed[3 + i], time + text) << i;
    }
    EXPECT_GT(std::count_if(recording->begin(), recording->end(),
                            [](const RecordedEvent& e) { return e.message.isNoteOn(); }),
              4);
}

// Eight beats of a second, three notes a beat on channel 2: key 40 + beat on the beat, key
// 60 + beat an eighth of a beat after it, key 80 + beat half way.
Bytes followedBeats() {
    Bytes notes{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
    for (std::uint8_t beat = 1; beat <= 8; ++beat) {
        const std::uint8_t onBeat = 40 + beat, early = 60 + beat, half = 80 + beat;
        const std::uint8_t sinceLastNote = beat == 1 ? 0 : 4;
        notes.insert(notes.end(), {sinceLastNote, 0x91, onBeat, 90, 0x05, 0x81, onBeat, 0,
                                   0x01,          0x91, early,  90, 0x0E, 0x81, early,  0,
                                   0x04,          0x91, half,   90, 0x14, 0x81, half,   0});
    }
    return testsupport::midiFileBytes(0, 48, {track({notes})});
}

std::vector<int> followedKeys(int firstBeat, int lastBeat) {
    std::vector<int> keys;
    for (int beat = firstBeat; beat <= lastBeat; ++beat) {
        keys.insert(keys.end(), {40 + beat, 60 + beat, 80 + beat});
    }
    return keys;
}

std::uint32_t markerTime(const std::vector<RecordedEvent>& recording, const std::string& marker) {
    for (const RecordedEvent& event : recording) {
        if (event.message.status == 0 && event.marker == marker) {
            return event.ms;
        }
    }
    ADD_FAILURE() << "no marker " << marker;
    return 0;
}

std::uint32_t noteTime(const std::vector<RecordedEvent>& recording, int key) {
    for (const RecordedEvent& event : recording) {
        if (event.message.isNoteOn() && event.message.data1 == key) {
            return event.ms;
        }
    }
    ADD_FAILURE() << "no note " << key;
    return 0;
}

// conductor --follow through batonsim, strikes a second apart: the fifth comes 150 ms late and
// sounds its beat at once; the seventh does not come until long after, and without a rehearsal
// the music waits at its beat, the sixth beat's notes all sounded. Every note of the piece
// sounds once, in order.
TEST_F(ConductedMidiFile, FollowModeSoundsEachBeatAtItsStrikeAndWaitsForAMissingOne) {
    convertToFirstScore(followedBeats());
    startSimulator();
    startReady({"--follow", "--record", work("take.mid")});
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto strikeAt = [&](int ms, int value) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        simulator->command("strike 1 " + std::to_string(value));
    };
    for (int beat = 1; beat <= 6; ++beat) {
        strikeAt((beat - 1) * 1000 + (beat == 5 ? 150 : 0), 90 + beat);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return keysHeard().size() >= 6 * 3; }))
        << program->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(keysHeard(), followedKeys(1, 6)) << "the seventh beat's strike has not come";
    simulator->command("strike 1 97");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    simulator->command("strike 1 98");
    ASSERT_TRUE(program->waitForText("END OF SCORE\n")) << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    EXPECT_EQ(keysHeard(), followedKeys(1, 8));
    EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty());

    const auto recording = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(recording.has_value());
    // The late fifth beat sounded at its strike, and the note written 125 ms after it kept its
    // place from there.
    EXPECT_GE(noteTime(*recording, 45), markerTime(*recording, "strike 95"));
    EXPECT_LE(noteTime(*recording, 45), markerTime(*recording, "strike 95") + 5);
    EXPECT_NEAR(double(noteTime(*recording, 65)) - noteTime(*recording, 45), 125, 50);
    EXPECT_GE(noteTime(*recording, 47), markerTime(*recording, "strike 97"));
}

// The takes given with --rehearsal: one of the score played is learnt, one of another piece is
// refused in a line of its own, and the performance goes on.
TEST_F(ConductedMidiFile, FollowModeLearnsTakesOfThePieceAndRefusesOthers) {
    convertToFirstScore(followedBeats());
    testsupport::writeBytes(work("mine.mid"), testsupport::takeFile("score0.p", {0, 900, 2000}));
    testsupport::writeBytes(work("other.mid"), testsupport::takeFile("other.mid", {0, 500}));
    startSimulator();
    startReady({"--follow", "--rehearsal", work("mine.mid"), "--rehearsal", work("other.mid")});
    EXPECT_NE(program->screen().find("teaches 3 beats of score0.p"), std::string::npos)
        << program->screen();
    EXPECT_NE(program->screen().find("is a take of other.mid, not of a piece played"),
              std::string::npos)
        << program->screen();
    simulator->command("strike 1 90");
    ASSERT_TRUE(testsupport::waitFor([&] { return !keysHeard().empty(); })) << program->screen();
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

// A take that the disk has no room for is told at once and at the end, and the program's
// status says it was not kept whole, as in rillando: the last save decides it, not the
// way out through Q.
TEST_F(ConductedMidiFile, ATakeTheDiskHasNoRoomForEndsWithStatus1) {
    convertToFirstScore(kFiveBeats);
    std::filesystem::create_directory(parent("disk"));
    testsupport::SmallDisk disk(parent("disk"), 64);
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    const std::string take = parent("disk/take.mid");
    startReady({"--record", take});
    disk.fill();
    program->type("n");
    ASSERT_TRUE(program->waitForText("conductor: --record: cannot save " + take +
                                     ": no space left on device"))
        << program->screen();
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 1) << program->screen();
    EXPECT_NE(program->screen().find("conductor: --record: the take could not be saved whole: "
                                     "no space left on device; " +
                                     take + " keeps its first "),
              std::string::npos)
        << program->screen();
    EXPECT_TRUE(e2e::recordingOf(take).has_value());
}

TEST_F(ConductedMidiFile, UnwritableRecordingIsRefusedBeforeAnyDeviceOpens) {
    start({"--record", parent("no/such/folder/take.mid")});
    ASSERT_EQ(program->waitForExit(), 1);
    EXPECT_EQ(program->screen(), "conductor: --record: cannot write " +
                                     parent("no/such/folder/take.mid") +
                                     ": no such file or directory; name a file in a folder "
                                     "you can write to\n");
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
                                       "--record needs FILE.mid, not an empty word; try "
                                       "'conductor --help'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
