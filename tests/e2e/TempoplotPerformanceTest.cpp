// A performance conducted by the real conductor with batonsim striking a steady beat, recorded
// with --record and drawn by the real tempoplot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/TempoplotChecks.h"
#include "toolkit/MidiFile.h"
#include "toolkit/Recording.h"

namespace {

using e2e::ConductorStage;

// Eight bars of 4/4 at 120 bpm, a note on every beat; with `chord`, under a chord on another
// channel held from the first beat to the end.
std::vector<std::uint8_t> eightBars(bool chord = false) {
    MidiFile file;
    file.setTicksPerQuarter(480);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, {char(0x07), char(0xA1), char(0x20)});
    for (int key : {48, 52, 55}) {
        if (chord) {
            file.addChannelMessage(track, 0, 0x91, key, 80);
        }
    }
    for (std::uint32_t beat = 0; beat < 32; ++beat) {
        file.addChannelMessage(track, beat * 480, 0x90, 60 + beat % 12, 90);
        file.addChannelMessage(track, beat * 480 + 400, 0x80, 60 + beat % 12, 0);
    }
    for (int key : {48, 52, 55}) {
        if (chord) {
            file.addChannelMessage(track, 32 * 480, 0x81, key, 0);
        }
    }
    return file.write();
}

class TempoplotPerformance : public ConductorStage {
  protected:
    // The eight bars (or a file of the test's), made a score by scorec, under each name.
    void convert(const std::vector<std::string>& names,
                 const std::vector<std::uint8_t>& midiFile = eightBars()) {
        testsupport::writeBytes(parent("song.mid"), midiFile);
        for (const std::string& name : names) {
            const std::string command = std::string(SCOREC_BINARY) + " " + parent("song.mid") +
                                        " " + work(name) + " >/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }

    std::size_t noteOnsHeard() const {
        const std::vector<e2e::MidiMessage> messages = synthMessages();
        return std::count_if(messages.begin(), messages.end(),
                             [](const e2e::MidiMessage& m) { return m.isNoteOn(); });
    }

    // The simulator strikes every `beatMs` until `notes` notes have sounded.
    void conductUntil(const std::string& beatMs, std::size_t notes) {
        simulator.reset();
        startSimulator({"--beat-ms", beatMs});
        ASSERT_TRUE(testsupport::waitFor([&] { return noteOnsHeard() >= notes; }, 60000))
            << program->screen();
    }
};

// The tempo led, beat by beat, from the CSV: the column after the interval.
std::vector<double> tempiLed(const std::string& csv) {
    std::vector<double> tempi;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        for (std::string field; std::getline(words, field, ',');) {
            fields.push_back(field);
        }
        if (fields.size() >= 6 && !fields[5].empty()) {
            tempi.push_back(std::atof(fields[5].c_str()));
        }
    }
    return tempi;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Beats every 500 ms and then every 400 ms show as about 120 and then 150 beats per minute, and
// both kinds of picture hold the tempo's line.
TEST_F(TempoplotPerformance, ShowsTheTempoLedAtTwoSpeeds) {
    convert({"score0.p"});
    startSimulator();
    startReady({"--record", work("take.mid")});
    conductUntil("500", 10);
    conductUntil("400", 22);
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);

    Recording take;
    ASSERT_TRUE(take.read(testsupport::readFileBytes(work("take.mid"))));
    EXPECT_TRUE(std::regex_match(take.getDate(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")))
        << take.getDate();

    const tempoplottest::Finished csv =
        tempoplottest::run(work(""), {"take.mid", "--csv", "-", "-o", "take.svg"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<double> tempi = tempiLed(csv.out);
    ASSERT_GE(tempi.size(), 18u) << csv.out;
    // The first beats and the last, clear of the change from one simulator to the next.
    EXPECT_NEAR(median({tempi.begin() + 1, tempi.begin() + 8}), 120, 15) << csv.out;
    EXPECT_NEAR(median({tempi.end() - 7, tempi.end()}), 150, 15) << csv.out;
    EXPECT_TRUE(tempoplottest::svgStrokesLine(work("take.svg"), TempoPicture::scoreColour(0)));

    ASSERT_EQ(tempoplottest::run(work(""), {"take.mid"}).status, 0);
    const std::vector<std::uint8_t> png = testsupport::readFileBytes(work("take.png"));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1A\n");
    const tempoplottest::PngPicture picture(work("take.png"));
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width(), 1600);
    EXPECT_EQ(picture.height(), 900);
    const TempoPicture::Layout layout = TempoPicture::layout(1600, 900, true);
    EXPECT_GT(picture.pixelsOf(TempoPicture::scoreColour(0), layout.tempo), 100);
}

// The baton's next-score switch silences the chord that was sounding, and the roll ends it
// there: no note of the first score is drawn held on into the next.
TEST_F(TempoplotPerformance, AScoreSwitchEndsTheNotesSoundingInTheRoll) {
    convert({"score0.p"}, eightBars(true));
    startSimulator();
    startReady({"--record", work("take.mid")});
    conductUntil("500", 3);
    simulator.reset();
    startSimulator();
    simulator->command("switch 1");
    ASSERT_TRUE(program->waitForText("SCORE1")) << program->screen();
    // The second score waits for its first strike; the take goes on without a note.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    const auto events = e2e::recordingOf(work("take.mid"));
    ASSERT_TRUE(events.has_value());
    double switchMs = 0;
    for (const e2e::RecordedEvent& event : *events) {
        switchMs = event.marker == "score1.p" ? event.ms : switchMs;
    }
    ASSERT_GT(switchMs, 0);
    Recording take;
    ASSERT_TRUE(take.read(testsupport::readFileBytes(work("take.mid"))));
    ASSERT_GT(take.getDurationMs(), switchMs + 1000);
    int chordNotes = 0;
    for (const Recording::Note& note : take.getNotes()) {
        chordNotes += note.channel == 1;
        EXPECT_LE(note.endMs, switchMs + 20) << "key " << note.key << " from " << note.startMs;
    }
    EXPECT_EQ(chordNotes, 3);
}

// A score chosen with s plays on once the beat playback waits at is struck; from its first
// event on, the beats are its own, counted from 1 under its name.
TEST_F(TempoplotPerformance, AScoreChosenWithSCountsItsOwnBeats) {
    convert({"score0.p", "song.p"});
    startSimulator();
    startReady({"--record", work("take.mid")});
    const auto strike = [&](std::size_t notes) {
        simulator->command("strike 1 100");
        ASSERT_TRUE(testsupport::waitFor([&] { return noteOnsHeard() >= notes; }))
            << program->screen();
        // A strike closer to the last than a bounce lasts would not count.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    for (std::size_t beat = 1; beat <= 3; ++beat) {
        strike(beat);
    }
    ASSERT_FALSE(printedAfter("s song\n", "playing existing .p file").empty()) << program->screen();
    // The fourth beat of score0, which playback was waiting at, then the song's first bar.
    simulator->command("strike 1 100");
    ASSERT_TRUE(program->waitForText("measure= 2 ")) << program->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (std::size_t beat = 4; beat <= 6; ++beat) {
        strike(beat);
    }
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);
    const tempoplottest::Finished csv = tempoplottest::run(work(""), {"take.mid", "--csv", "-"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> beats;
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string score, measure, beat;
        std::getline(fields, score, ',');
        std::getline(fields, measure, ',');
        std::getline(fields, beat, ',');
        beats.push_back(score + " " + beat);
    }
    EXPECT_EQ(beats, (std::vector<std::string>{"score0.p 1", "score0.p 2", "score0.p 3",
                                               "score0.p 4", "song.p 1", "song.p 2", "song.p 3"}))
        << csv.out;
}

}  // namespace
