#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conductor/score/ScoreCompiler.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/TempoplotChecks.h"
#include "toolkit/MidiFile.h"
#include "toolkit/MidiTempoMap.h"
#include "toolkit/Recording.h"
#include "tools/tempoplot/BeatTable.h"
#include "tools/tempoplot/TempoPicture.h"
#include "tools/tempoplot/WrittenTempo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using tempoplottest::Finished;

Finished tempoplot(const testsupport::TempDir& dir, const std::vector<std::string>& arguments) {
    return tempoplottest::run(dir.path(), arguments);
}

std::set<std::string> filesIn(const testsupport::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A recording as conductor and rillando write one, at a tick of one millisecond unless the case
// gives a division and tempo changes of its own.
struct Timed {
    std::uint32_t tick;
    std::string marker;  // empty: a note of a beat's length
};
struct Tempo {
    std::uint32_t tick;
    int microsecondsPerQuarter;
};

Bytes recording(const std::vector<Timed>& events, int division = 500,
                const std::vector<Tempo>& tempi = {}) {
    MidiFile file;
    file.setFormat(0);
    file.setTicksPerQuarter(division);
    const std::size_t track = file.addTrack();
    // The events go into the track in time order, whatever their kind.
    std::vector<std::pair<std::uint32_t, std::function<void()>>> timeline;
    for (const Tempo& tempo : tempi) {
        const int t = tempo.microsecondsPerQuarter;
        const std::string bytes{char(t >> 16), char((t >> 8) & 0xFF), char(t & 0xFF)};
        timeline.emplace_back(tempo.tick, [&file, track, tempo, bytes] {
            file.addMeta(track, tempo.tick, MidiFile::kTempo, bytes);
        });
    }
    for (const Timed& event : events) {
        timeline.emplace_back(event.tick, [&file, track, event] {
            if (event.marker.empty()) {
                file.addChannelMessage(track, event.tick, 0x90, 60, 100);
            } else {
                file.addMeta(track, event.tick, MidiFile::kMarker, event.marker);
            }
        });
        if (event.marker.empty()) {
            const std::uint32_t end = event.tick + division / 2;
            timeline.emplace_back(
                end, [&file, track, end] { file.addChannelMessage(track, end, 0x80, 60, 0); });
        }
    }
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& add : timeline) {
        add.second();
    }
    return file.write();
}

// Beats, each with its strike and a note, from `at` on, each `intervals` apart; bars of
// `barBeats`.
std::vector<Timed> conducted(const std::string& score, std::uint32_t at,
                             const std::vector<std::uint32_t>& intervals,
                             std::size_t barBeats = 4) {
    std::vector<Timed> events{{at, score}};
    for (std::size_t i = 0; i <= intervals.size(); ++i) {
        if (i % barBeats == 0) {
            events.push_back({at, "measure " + std::to_string(i / barBeats + 1)});
        }
        events.push_back({at, "strike " + std::to_string(70 + i)});
        events.push_back({at, "beat " + std::to_string(i + 1)});
        events.push_back({at, ""});
        at += i < intervals.size() ? intervals[i] : 0;
    }
    return events;
}

std::vector<Timed> joined(std::vector<Timed> a, const std::vector<Timed>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case of a table is named in the test's name by its own name.
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

const char* const kHeader =
    "score,measure,beat,time_s,interval_ms,tempo_led_bpm,tempo_written_bpm,strike\n";

struct CsvCase {
    const char* name;
    Bytes recording;
    std::string csv;  // without the header line
};
std::ostream& operator<<(std::ostream& os, const CsvCase& c) {
    return os << c.name;
}

class TempoplotCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(TempoplotCsv, GivesTheIntervalAndTempoOfEveryBeat) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"), GetParam().recording);
    const Finished run = tempoplot(dir, {"take.mid", "--csv", "-"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kHeader + GetParam().csv);
    // The numbers alone were asked for.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"take.mid"}));
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, TempoplotCsv,
    ::testing::Values(
        CsvCase{"MarkersAtKnownTimes", recording(conducted("one.p", 250, {500, 520, 480})),
                "one.p,1,1,0.250,500.0,120.00,,70\n"
                "one.p,1,2,0.750,520.0,115.38,,71\n"
                "one.p,1,3,1.270,480.0,125.00,,72\n"
                "one.p,1,4,1.750,,,,73\n"},
        CsvCase{"ATempoChange",
                recording(conducted("one.p", 0, {500, 500, 500, 500, 400, 400, 400})),
                "one.p,1,1,0.000,500.0,120.00,,70\n"
                "one.p,1,2,0.500,500.0,120.00,,71\n"
                "one.p,1,3,1.000,500.0,120.00,,72\n"
                "one.p,1,4,1.500,500.0,120.00,,73\n"
                "one.p,2,5,2.000,400.0,150.00,,74\n"
                "one.p,2,6,2.400,400.0,150.00,,75\n"
                "one.p,2,7,2.800,400.0,150.00,,76\n"
                "one.p,2,8,3.200,,,,77\n"},
        // The tempo map of the file, not the tempo led, says how long a tick is.
        CsvCase{"TicksThroughTheFilesTempoMap",
                recording(conducted("one.p", 0, {50, 50, 80}), 100, {{0, 1000000}, {100, 500000}}),
                "one.p,1,1,0.000,500.0,120.00,,70\n"
                "one.p,1,2,0.500,500.0,120.00,,71\n"
                "one.p,1,3,1.000,400.0,150.00,,72\n"
                "one.p,1,4,1.400,,,,73\n"},
        // A beat's interval ends with its own score: the next score starts its count again.
        CsvCase{"TwoScoresInOneRecording",
                recording(joined(conducted("first.p", 0, {600, 600}),
                                 conducted("second,take.p", 2000, {300, 300}))),
                "first.p,1,1,0.000,600.0,100.00,,70\n"
                "first.p,1,2,0.600,600.0,100.00,,71\n"
                "first.p,1,3,1.200,,,,72\n"
                "\"second,take.p\",1,1,2.000,300.0,200.00,,70\n"
                "\"second,take.p\",1,2,2.300,300.0,200.00,,71\n"
                "\"second,take.p\",1,3,2.600,,,,72\n"},
        // In clock mode no strike releases the beats, and a score may have no bar lines.
        CsvCase{"BeatsOnly",
                recording({{0, "beat 1"}, {750, "beat 2"}, {1500, "beat 3"}, {1500, ""}}),
                ",0,1,0.000,750.0,80.00,,\n"
                ",0,2,0.750,750.0,80.00,,\n"
                ",0,3,1.500,,,,\n"},
        // A strike that releases no beat is not the strike of the next one.
        CsvCase{"AStrikeBetweenBeats",
                recording({{0, "strike 90"},
                           {0, "beat 1"},
                           {300, "strike 20"},
                           {500, "strike 91"},
                           {500, "beat 2"},
                           {1000, "beat 3"}}),
                ",0,1,0.000,500.0,120.00,,90\n"
                ",0,2,0.500,500.0,120.00,,91\n"
                ",0,3,1.000,,,,\n"},
        CsvCase{"NotesOnly", recording({{0, ""}, {700, ""}}), ""}),
    kCaseName);

// Playback passes a bar line before it waits at the bar's first beat; the bar is drawn at that
// beat, and a bar that no beat followed (the end of a score, one left at once) not at all.
TEST(TempoplotRecording, DrawsEachBarLineAtItsFirstBeat) {
    Recording take;
    ASSERT_TRUE(take.read(recording({{0, "one.p"},
                                     {0, "measure 1"},
                                     {700, "beat 1"},
                                     {1200, "beat 2"},
                                     {1500, "measure 2"},
                                     {1700, "beat 3"},
                                     {2200, "measure 3"},
                                     {2300, "two.p"},
                                     {2300, "measure 1"},
                                     {2600, "beat 1"}})));
    std::vector<std::pair<double, int>> bars;
    for (const Recording::Mark& bar : take.getMeasures()) {
        bars.emplace_back(bar.ms, bar.value);
    }
    EXPECT_EQ(bars, (std::vector<std::pair<double, int>>{{700, 1}, {1700, 2}, {2600, 1}}));
}

// The notes of the piano roll: a note-off ends the note of its key begun first, a note-on of
// velocity 0 is a note-off, and a note never ended sounds to the end of the recording.
TEST(TempoplotRecording, PairsEachNoteOffWithTheNoteBegunFirst) {
    MidiFile file;
    file.setTicksPerQuarter(500);
    const std::size_t track = file.addTrack();
    file.addChannelMessage(track, 0, 0x90, 60, 100);
    file.addChannelMessage(track, 100, 0x90, 60, 50);
    file.addChannelMessage(track, 200, 0x80, 60, 0);
    file.addChannelMessage(track, 300, 0x90, 60, 0);
    file.addChannelMessage(track, 300, 0x93, 40, 70);
    file.addChannelMessage(track, 900, 0xB0, 7, 100);
    Recording take;
    ASSERT_TRUE(take.read(file.write()));
    std::vector<std::tuple<double, double, int, int, int>> notes;
    for (const Recording::Note& n : take.getNotes()) {
        notes.emplace_back(n.startMs, n.endMs, n.channel, n.key, n.velocity);
    }
    EXPECT_EQ(notes, (std::vector<std::tuple<double, double, int, int, int>>{
                         {0, 200, 0, 60, 100}, {100, 300, 0, 60, 50}, {300, 900, 3, 40, 70}}));
    EXPECT_FALSE(take.hasMarkers());
}

// Every way a synthesizer ends a note ends it in the piano roll, and nothing else does.
struct Ending {
    const char* name;
    std::vector<std::array<int, 4>> events;        // millisecond, status, data 1, data 2
    std::vector<std::pair<double, double>> notes;  // start and end of each, in order
};
std::ostream& operator<<(std::ostream& os, const Ending& c) {
    return os << c.name;
}

class TempoplotNoteEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(TempoplotNoteEnd, EndsTheNotesWhereTheSynthesizerEndsThem) {
    MidiFile file;
    file.setTicksPerQuarter(500);
    const std::size_t track = file.addTrack();
    for (const auto& [ms, status, data1, data2] : GetParam().events) {
        file.addChannelMessage(track, ms, status, data1, data2);
    }
    // Something long after, so that a note left sounding shows.
    file.addChannelMessage(track, 5000, 0xC0, 1, 0);
    Recording take;
    ASSERT_TRUE(take.read(file.write()));
    std::vector<std::pair<double, double>> notes;
    for (const Recording::Note& n : take.getNotes()) {
        notes.emplace_back(n.startMs, n.endMs);
    }
    EXPECT_EQ(notes, GetParam().notes);
}

// Conductor's silence at a score switch, channel 16 first: sustain off, All Notes Off.
std::vector<std::array<int, 4>> switchAt(int ms) {
    std::vector<std::array<int, 4>> events;
    for (int i = 0; i < 16; ++i) {
        events.push_back({ms, 0xB0 | (i + 15) % 16, 64, 0});
        events.push_back({ms, 0xB0 | (i + 15) % 16, 123, 0});
    }
    return events;
}

std::vector<std::array<int, 4>> joined(std::vector<std::array<int, 4>> a,
                                       const std::vector<std::array<int, 4>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TempoplotNoteEnd,
    ::testing::Values(
        Ending{"AllNotesOffEndsItsChannelsNotes",
               {{0, 0x90, 60, 90}, {0, 0x90, 64, 90}, {100, 0x93, 40, 90}, {800, 0xB0, 123, 0}},
               {{0, 800}, {0, 800}, {100, 5000}}},
        Ending{"AScoreSwitchEndsEveryChannelsNotesHeldOrNot",
               joined({{0, 0x90, 60, 90},
                       {0, 0x92, 64, 90},
                       {0, 0xB2, 64, 127},
                       {200, 0x82, 64, 0},
                       {300, 0x9F, 67, 90}},
                      switchAt(900)),
               {{0, 900}, {0, 900}, {300, 900}}},
        Ending{"SustainOffEndsTheNotesThePedalHeld",
               {{0, 0xB0, 64, 127},
                {0, 0x90, 60, 90},
                {200, 0x80, 60, 0},
                {300, 0x90, 62, 90},
                {700, 0xB0, 64, 0},
                {900, 0x80, 62, 0}},
               {{0, 700}, {300, 900}}},
        Ending{"AllNotesOffUnderThePedalLeavesThemToIt",
               {{0, 0xB0, 64, 100}, {0, 0x90, 60, 90}, {300, 0xB0, 123, 0}, {600, 0xB0, 64, 10}},
               {{0, 600}}},
        Ending{"AllSoundOffEndsThemAtOnce",
               {{0, 0xB0, 64, 127}, {0, 0x90, 60, 90}, {100, 0x80, 60, 0}, {400, 0xB0, 120, 0}},
               {{0, 400}}},
        Ending{"ResetAllControllersLiftsThePedal",
               {{0, 0xB0, 64, 127}, {0, 0x90, 60, 90}, {100, 0x80, 60, 0}, {500, 0xB0, 121, 0}},
               {{0, 500}}},
        // The reset at the end of a take: a note-off for each sounding key, then sustain off.
        Ending{"TheResetsNoteOffsAndSustainOff",
               {{0, 0xB1, 64, 127},
                {0, 0x91, 50, 90},
                {0, 0x91, 55, 90},
                {1200, 0x81, 50, 0},
                {1200, 0x81, 55, 0},
                {1200, 0xB1, 64, 0}},
               {{0, 1200}, {0, 1200}}}),
    kCaseName);

// The title names the day a recording was made when the file tells it in a text event.
TEST(TempoplotRecording, TakesItsDateFromATextEvent) {
    for (const auto& [text, date] :
         {std::pair<const char*, const char*>{"recorded 2026-12-22 09:40", "2026-12-22 09:40"},
          {"take one", ""}}) {
        MidiFile file;
        file.addMeta(file.addTrack(), 0, MidiFile::kText, text);
        Recording take;
        ASSERT_TRUE(take.read(file.write()));
        EXPECT_EQ(take.getDate(), date) << text;
    }
}

// The score's tempo beside the one led: a score file by its TempoSet events and the ticks
// between its beats, a MIDI file as scorec converts it.
struct WrittenCase {
    const char* name;
    const char* scoreName;
    Bytes score;
};
std::ostream& operator<<(std::ostream& os, const WrittenCase& c) {
    return os << c.name;
}

Bytes compiledScore(const std::string& source) {
    std::istringstream in(source);
    Bytes score;
    ScoreCompiler compiler;
    EXPECT_TRUE(compiler.compile(in, score)) << compiler.getError();
    return score;
}

// 120 bpm for two beats, then 150 bpm: 10 ms a tick, 50 ticks a beat, then 40.
const char* const kScoreText = R"(
    0 tempo 40 0
    0 measure
    0 beat
    50 beat
    50 beat
    40 beat
    40 beat
)";

Bytes midiScore() {
    MidiFile file;
    file.setTicksPerQuarter(480);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, {char(0x07), char(0xA1), char(0x20)});
    file.addChannelMessage(track, 0, 0x90, 60, 90);
    file.addMeta(track, 960, MidiFile::kTempo, {char(0x06), char(0x1A), char(0x80)});
    file.addChannelMessage(track, 2400, 0x80, 60, 0);
    return file.write();
}

class TempoplotWritten : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(TempoplotWritten, StandsBesideTheTempoLed) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file(GetParam().scoreName), GetParam().score);
    testsupport::writeBytes(dir.file("take.mid"),
                            recording(conducted("./piece.p", 0, {500, 520, 400})));
    const Finished run = tempoplot(
        dir, {"take.mid", "--score", GetParam().scoreName, "--csv", "take.csv", "-o", "take.svg"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(text(testsupport::readFileBytes(dir.file("take.csv"))),
              std::string(kHeader) +
                  "./piece.p,1,1,0.000,500.0,120.00,120.00,70\n"
                  "./piece.p,1,2,0.500,520.0,115.38,120.00,71\n"
                  "./piece.p,1,3,1.020,400.0,150.00,150.00,72\n"
                  "./piece.p,1,4,1.420,,,150.00,73\n");
}

INSTANTIATE_TEST_SUITE_P(Scores, TempoplotWritten,
                         ::testing::Values(WrittenCase{"ScoreFile", "piece.p",
                                                       compiledScore(kScoreText)},
                                           WrittenCase{"MidiFile", "piece.mid", midiScore()}),
                         kCaseName);

// Input it cannot use: one line saying so and status 1. Nothing half written is left; what
// can still be drawn is.
struct BadInput {
    const char* name;
    Bytes recording;
    std::vector<std::string> arguments;
    std::string message;
    std::set<std::string> files;
};
std::ostream& operator<<(std::ostream& os, const BadInput& c) {
    return os << c.name;
}

const Bytes kTake = recording(conducted("piece.p", 0, {500, 520, 480, 500, 450}));

class TempoplotBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(TempoplotBadInput, SaysWhatIsWrongAndLeavesNothingHalfWritten) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"), GetParam().recording);
    testsupport::writeBytes(dir.file("piece.p"), compiledScore(kScoreText));
    std::vector<std::string> arguments{"take.mid"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Finished run = tempoplot(dir, arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().message);
    EXPECT_EQ(filesIn(dir), GetParam().files);
    if (GetParam().files.count("take.png") != 0) {
        const Bytes png = testsupport::readFileBytes(dir.file("take.png"));
        EXPECT_EQ(text(Bytes(png.begin(), png.begin() + 4)), "\x89PNG");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TempoplotBadInput,
    ::testing::Values(
        BadInput{"NotAMidiFile",
                 {'h', 'e', 'l', 'l', 'o', '\n'},
                 {},
                 "tempoplot: take.mid: not a Standard MIDI File: it does not start with MThd\n",
                 {"take.mid", "piece.p"}},
        BadInput{"ATruncatedFile",
                 Bytes(kTake.begin(), kTake.end() - 20),
                 {"--csv", "take.csv"},
                 "tempoplot: take.mid: the file ends inside track 1 of 1; it is truncated\n",
                 {"take.mid", "piece.p"}},
        BadInput{"OneBeat",
                 recording({{0, "piece.p"}, {0, "measure 1"}, {0, "beat 1"}, {0, ""}}),
                 {},
                 "tempoplot: take.mid: the recording holds one beat; a tempo needs two; drew "
                 "the rest.\n",
                 {"take.mid", "piece.p", "take.png"}},
        BadInput{"NoBeat",
                 recording({{0, "piece.p"}, {0, "measure 1"}, {0, ""}}),
                 {},
                 "tempoplot: take.mid: the recording holds no beat; a tempo needs two; drew "
                 "the rest.\n",
                 {"take.mid", "piece.p", "take.png"}},
        BadInput{"AScoreWithFewerBeats",
                 recording(conducted("piece.p", 0, {500, 500, 500, 500, 500, 500, 500})),
                 {"--score", "piece.p"},
                 "tempoplot: take.mid: the score piece holds 5 beats, fewer than the 8 of the "
                 "recording: not the score conducted; drew the rest.\n",
                 {"take.mid", "piece.p", "take.png"}},
        BadInput{"ATempoMapOfOneBeat",
                 recording({{0, "piece.p"}, {0, "measure 1"}, {0, "beat 1"}, {0, ""}}),
                 {"--tempo-map", "led.mid"},
                 "tempoplot: cannot write led.mid: the recording holds fewer than two beats; a "
                 "tempo map needs two\n",
                 {"take.mid", "piece.p"}},
        BadInput{"AScoreOfAnotherName",
                 recording(joined(conducted("a.p", 0, {500}), conducted("b.p", 1000, {500}))),
                 {"--score", "piece.p"},
                 "tempoplot: take.mid: the score piece is none of the recording's scores; drew "
                 "the rest.\n",
                 {"take.mid", "piece.p", "take.png"}},
        BadInput{"AMissingScore",
                 kTake,
                 {"--score", "absent.p"},
                 "tempoplot: take.mid: the score absent.p: no such file; drew the rest.\n",
                 {"take.mid", "piece.p", "take.png"}},
        BadInput{"AnUnwritablePicture",
                 kTake,
                 {"-o", "no/such/folder/take.png"},
                 "tempoplot: cannot write no/such/folder/take.png: no such file or directory\n",
                 {"take.mid", "piece.p"}}),
    kCaseName);

// On a full disk the picture drawn before stays whole, and tempoplot says why it failed.
TEST(TempoplotPicture, OnAFullDiskTheEarlierPictureStaysAndTheStatusIs1) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"), kTake);
    std::filesystem::create_directory(dir.file("disk"));
    testsupport::SmallDisk disk(dir.file("disk"), 64);
    if (!disk.problem().empty()) {
        GTEST_SKIP() << disk.problem();
    }
    testsupport::writeText(dir.file("disk/take.png"), "the earlier picture");
    disk.fill();
    const Finished run = tempoplot(dir, {"take.mid", "-o", "disk/take.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tempoplot: cannot write disk/take.png: no space left on device\n");
    EXPECT_EQ(text(testsupport::readFileBytes(dir.file("disk/take.png"))), "the earlier picture");
}

TEST(TempoplotPicture, PngHoldsTheTempoLineInItsPlotAtTheSizeAsked) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"), kTake);
    for (const auto& [size, width, height] :
         {std::tuple<const char*, int, int>{"", 1600, 900}, {"800x600", 800, 600}}) {
        std::vector<std::string> arguments{"take.mid"};
        if (*size != '\0') {
            arguments.insert(arguments.end(), {"--size", size});
        }
        ASSERT_EQ(tempoplot(dir, arguments).status, 0);
        const tempoplottest::PngPicture png(dir.file("take.png"));
        ASSERT_TRUE(png.valid());
        EXPECT_EQ(png.width(), width);
        EXPECT_EQ(png.height(), height);
        const TempoPicture::Layout layout = TempoPicture::layout(width, height, true);
        EXPECT_GT(png.pixelsOf(TempoPicture::scoreColour(0), layout.tempo), 100) << size;
        EXPECT_EQ(png.pixelsOf(TempoPicture::scoreColour(0), layout.roll), 0) << size;
    }
}

TEST(TempoplotPicture, AScorePlayedAgainKeepsItsColour) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"),
                            recording(joined(joined(conducted("a.p", 0, {500, 450, 520}),
                                                    conducted("b.p", 2000, {500, 450, 520})),
                                             conducted("a.p", 4000, {500, 450, 520}))));
    ASSERT_EQ(tempoplot(dir, {"take.mid"}).status, 0);
    const tempoplottest::PngPicture png(dir.file("take.png"));
    ASSERT_TRUE(png.valid());
    const TempoPicture::Rect plot = TempoPicture::layout(1600, 900, true).tempo;
    EXPECT_GT(png.pixelsOf(TempoPicture::scoreColour(0), plot), 100);
    EXPECT_GT(png.pixelsOf(TempoPicture::scoreColour(1), plot), 100);
    EXPECT_EQ(png.pixelsOf(TempoPicture::scoreColour(2), plot), 0);
}

TEST(TempoplotPicture, SvgParsesAndDrawsTheTempoLine) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("take.mid"), kTake);
    ASSERT_EQ(tempoplot(dir, {"take.mid", "-o", "take.svg"}).status, 0);
    EXPECT_TRUE(tempoplottest::svgStrokesLine(dir.file("take.svg"), TempoPicture::scoreColour(0)));
}

// The axis fits the performance: a tempo far from the others (a double strike, a score written
// at a tick of a millisecond) is left out of it, and a change of tempo or a ritardando is not.
struct AxisCase {
    const char* name;
    std::vector<std::uint32_t> intervals;
    const char* score;  // a sample score whose written tempo is added, or none
    double lowest;      // the range the axis fits, to within a beat per minute
    double highest;
};
std::ostream& operator<<(std::ostream& os, const AxisCase& c) {
    return os << c.name;
}

class TempoplotAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(TempoplotAxis, FitsTheTempoLed) {
    Recording take;
    ASSERT_TRUE(take.read(recording(conducted("score0.p", 0, GetParam().intervals))));
    BeatTable table(take);
    if (GetParam().score != nullptr) {
        WrittenTempo written;
        ASSERT_TRUE(written.read(std::string(SCORE_DIR) + "/" + GetParam().score));
        ASSERT_TRUE(table.addWritten(written)) << table.getError();
    }
    const auto [lowest, highest] = table.bpmRange();
    EXPECT_NEAR(lowest, GetParam().lowest, 1);
    EXPECT_NEAR(highest, GetParam().highest, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Performances, TempoplotAxis,
    ::testing::Values(
        AxisCase{"ADoubleStrikeIsLeftOut", {500, 520, 480, 155, 500, 510, 490}, nullptr, 115, 125},
        AxisCase{"AWrittenTempoAtAnotherScaleIsLeftOut",
                 {500, 520, 480, 500, 510, 490, 500},
                 "score0.p",
                 115,
                 125},
        AxisCase{"AChangeOfTempoStays", {500, 500, 500, 1000, 1000, 1000}, nullptr, 60, 120},
        AxisCase{"ARitardandoStays",
                 {500, 500, 500, 500, 500, 500, 560, 640, 750, 860},
                 nullptr,
                 70,
                 120}),
    kCaseName);

// The double strike stands at the top edge of the plot, marked there, and the tempo led in the
// rest of the take spans the plot instead of lying flat at its foot.
TEST(TempoplotPicture, AnOutlierIsMarkedAtTheEdgeAndTheLineFillsThePlot) {
    testsupport::TempDir dir;
    const std::vector<std::uint32_t> intervals{460, 540, 460, 540, 460, 540, 460, 540, 155, 500};
    testsupport::writeBytes(dir.file("take.mid"), recording(conducted("one.p", 0, intervals)));
    ASSERT_EQ(tempoplot(dir, {"take.mid"}).status, 0);
    const tempoplottest::PngPicture png(dir.file("take.png"));
    ASSERT_TRUE(png.valid());
    const TempoPicture::Layout layout = TempoPicture::layout(1600, 900, true);
    const TempoPicture::Rect& plot = layout.tempo;
    // The seconds of the picture's time line as pixels: the take lasts to its last note's end.
    double end = 250;
    for (std::uint32_t interval : intervals) {
        end += interval;
    }
    const auto x = [&](double ms) { return plot.x + ms / end * plot.width; };
    // The beats before the double strike, clear of the lines to it.
    const TempoPicture::Rect steady{x(0), plot.y + plot.height * 0.25, x(3000) - x(0),
                                    plot.height * 0.5};
    EXPECT_GT(png.pixelsOf(TempoPicture::scoreColour(0), steady), 300);
    const double doubleStrike = x(4000);
    const TempoPicture::Rect edge{doubleStrike - 12, plot.y + 1, 24, 8};
    EXPECT_GT(png.pixelsOf(TempoPicture::scoreColour(0), edge), 15);
}

// Every word of the picture inside it: a long score name is cut short in the legend, not cut
// off by the picture's edge.
TEST(TempoplotPicture, TheLegendFitsInsideThePicture) {
    testsupport::TempDir dir;
    testsupport::writeBytes(
        dir.file("take.mid"),
        recording(conducted("chorale_after_the_long_rehearsal_5432gone_red.p", 0, {500, 520})));
    ASSERT_EQ(tempoplot(dir, {"take.mid", "-o", "take.svg", "--size", "1200x675"}).status, 0);
    const std::vector<tempoplottest::SvgText> texts = tempoplottest::svgTexts(dir.file("take.svg"));
    ASSERT_FALSE(texts.empty());
    for (const tempoplottest::SvgText& text : texts) {
        // A glyph of the legend's size is under ten pixels wide.
        EXPECT_LT(text.lastX + 10, 1200) << "a text from " << text.firstX << " at " << text.y;
    }
}

// The written tempo is dashed in its score's colour, in the plot and in the legend alike.
TEST(TempoplotPicture, TheWrittenTempoKeepsItsScoresColourInTheLegend) {
    testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("piece.p"), compiledScore(kScoreText));
    testsupport::writeBytes(dir.file("take.mid"),
                            recording(conducted("piece.p", 0, {500, 520, 400})));
    ASSERT_EQ(tempoplot(dir, {"take.mid", "--score", "piece.p", "-o", "take.svg"}).status, 0);
    EXPECT_TRUE(
        tempoplottest::svgHasDashedSample(dir.file("take.svg"), TempoPicture::scoreColour(0)));
}

TEST(TempoplotPicture, StrikeLinesStandApartFromEveryChannelsNotes) {
    const TempoPicture::Colour strike = TempoPicture::strikeColour();
    for (int channel = 0; channel < 16; ++channel) {
        const TempoPicture::Colour note = TempoPicture::channelColour(channel);
        double distance = 0;
        for (int i = 0; i < 3; ++i) {
            distance += (strike[i] - note[i]) * (strike[i] - note[i]);
        }
        EXPECT_GT(std::sqrt(distance), 0.3) << "channel " << channel + 1;
    }
}

// Where one score ends and the next begins, their bar numbers ("13", then "1") stay apart.
TEST(TempoplotPicture, BarNumbersWhereScoresMeetStayApart) {
    testsupport::TempDir dir;
    const std::vector<std::uint32_t> beats(48, 500);
    testsupport::writeBytes(dir.file("take.mid"),
                            recording(joined(conducted("first.p", 0, beats),
                                             conducted("second.p", 24200, {500, 500, 500}))));
    ASSERT_EQ(tempoplot(dir, {"take.mid", "-o", "take.svg"}).status, 0);
    const double row = TempoPicture::layout(1600, 900, true).tempo.y - 8;
    std::vector<tempoplottest::SvgText> numbers;
    for (const tempoplottest::SvgText& text : tempoplottest::svgTexts(dir.file("take.svg"))) {
        if (std::abs(text.y - row) < 0.5) {
            numbers.push_back(text);
        }
    }
    std::sort(numbers.begin(), numbers.end(),
              [](const auto& a, const auto& b) { return a.firstX < b.firstX; });
    // "measure" at the left, then at least a number for each of the first score's 13 bars
    // that has room and the second score's first.
    ASSERT_GE(numbers.size(), 8u);
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        // A digit of the numbers' size is about eight pixels wide.
        EXPECT_GT(numbers[i].firstX, numbers[i - 1].lastX + 8) << "number " << i;
    }
}

// The tempo map: the take read back through it puts every note where it sounded and every bar
// line at its first beat, each beat the note it is in the piece given (a quarter without one),
// each bar in the piece's time signature.
struct TempoMapCase {
    const char* name;
    std::vector<Timed> take;
    Bytes piece = {};  // empty: no --score
    double beatQuarters = 1;
    std::string meter = "";  // the time signature of every bar from the first beat on
    std::vector<std::string> conversion = {};  // how the piece was conducted
};
std::ostream& operator<<(std::ostream& os, const TempoMapCase& c) {
    return os << c.name;
}

// A piece of `beats` notes, one at each beat of `beatTicks`, in one time signature at 120 bpm.
Bytes piece(int numerator, int power, int beatTicks, int beats) {
    MidiFile file;
    file.setFormat(0);
    file.setTicksPerQuarter(480);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTimeSignature, {char(numerator), char(power), 24, 8});
    file.addMeta(track, 0, MidiFile::kTempo, {char(0x07), char(0xA1), char(0x20)});
    for (int k = 0; k < beats; ++k) {
        const auto tick = static_cast<std::uint32_t>(k * beatTicks);
        file.addChannelMessage(track, tick, 0x90, 60, 100);
        file.addChannelMessage(track, tick + std::uint32_t(beatTicks / 2), 0x80, 60, 0);
    }
    return file.write();
}

class TempoplotTempoMap : public ::testing::TestWithParam<TempoMapCase> {};

// A MIDI file's channel events and markers, each at its time through the file's tempo map.
struct TimedEvents {
    std::vector<std::pair<double, std::array<int, 3>>> channel;
    std::vector<std::pair<double, std::string>> markers;
    std::vector<std::uint32_t> markerTicks;
};
TimedEvents timedEvents(const Bytes& bytes, int& division) {
    MidiFile file;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size())) << file.getError();
    division = file.getTicksPerQuarter();
    const MidiTempoMap times(file);
    TimedEvents events;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            const double ms = times.milliseconds(event.tick);
            if (event.isChannelMessage()) {
                events.channel.push_back({ms, {event.status, event.data1, event.data2}});
            } else if (event.status == MidiFile::kMeta && event.metaType == MidiFile::kMarker) {
                events.markers.push_back({ms, file.payload(event)});
                events.markerTicks.push_back(event.tick);
            }
        }
    }
    return events;
}

TEST_P(TempoplotTempoMap, PutsEveryNoteWhereItSoundedAndEveryBarAtItsFirstBeat) {
    testsupport::TempDir dir;
    const Bytes take = recording(GetParam().take);
    testsupport::writeBytes(dir.file("take.mid"), take);
    std::vector<std::string> arguments{"take.mid", "--tempo-map", "led.mid"};
    std::set<std::string> files{"take.mid", "led.mid"};
    if (!GetParam().piece.empty()) {
        testsupport::writeBytes(dir.file("piece.mid"), GetParam().piece);
        arguments.insert(arguments.end(), {"--score", "piece.mid"});
        arguments.insert(arguments.end(), GetParam().conversion.begin(),
                         GetParam().conversion.end());
        files.insert("piece.mid");
    }
    const Finished run = tempoplot(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(dir), files);
    Recording led;
    ASSERT_TRUE(led.read(take));
    int takeDivision = 0;
    int division = 0;
    const TimedEvents sounded = timedEvents(take, takeDivision);
    const TimedEvents mapped =
        timedEvents(testsupport::readFileBytes(dir.file("led.mid")), division);
    // The file starts at its first note or its first beat, whichever came first.
    const double start = std::min(sounded.channel.front().first, led.getScores()[0].beats[0].ms);
    ASSERT_EQ(mapped.channel.size(), sounded.channel.size());
    for (std::size_t i = 0; i < sounded.channel.size(); ++i) {
        EXPECT_EQ(mapped.channel[i].second, sounded.channel[i].second) << "event " << i;
        EXPECT_NEAR(mapped.channel[i].first + start, sounded.channel[i].first, 1.0)
            << "event " << i;
    }
    const std::vector<Recording::Mark>& bars = led.getMeasures();
    ASSERT_EQ(mapped.markers.size(), bars.size());
    std::vector<double> beatTimes;
    for (const Recording::Beat& beat : led.getScores()[0].beats) {
        beatTimes.push_back(beat.ms);
    }
    const std::uint32_t firstBeatTick = start < beatTimes[0] ? division : 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(mapped.markers[i].second, "bar " + std::to_string(bars[i].value));
        EXPECT_NEAR(mapped.markers[i].first + start, bars[i].ms, 1.0) << "bar " << bars[i].value;
        const auto beat = std::find(beatTimes.begin(), beatTimes.end(), bars[i].ms);
        EXPECT_EQ(mapped.markerTicks[i],
                  firstBeatTick + std::uint32_t(std::lround(division * GetParam().beatQuarters *
                                                            double(beat - beatTimes.begin()))))
            << "bar " << bars[i].value;
    }
    if (!GetParam().meter.empty()) {
        MidiFile file;
        const Bytes bytes = testsupport::readFileBytes(dir.file("led.mid"));
        ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
        const MidiTempoMap times(file);
        for (const MidiTempoMap::TimeSignature& meter : times.getTimeSignatures()) {
            if (meter.tick >= firstBeatTick) {
                EXPECT_EQ(std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator),
                          GetParam().meter)
                    << "at tick " << meter.tick;
            }
        }
    }
}

// A beat before the first bar line, then two bars of four.
std::vector<Timed> withPickup() {
    std::vector<Timed> take{{900, "piece.p"}};
    const std::uint32_t times[] = {1000, 1480, 1990, 2480, 3010, 3480, 3980, 4500, 4990};
    for (std::size_t k = 0; k < std::size(times); ++k) {
        if (k % 4 == 1) {
            take.push_back({times[k], "measure " + std::to_string(k / 4 + 1)});
        }
        take.push_back({times[k], "beat " + std::to_string(k + 1)});
        take.push_back({times[k], ""});
    }
    return take;
}

INSTANTIATE_TEST_SUITE_P(
    Takes, TempoplotTempoMap,
    ::testing::Values(
        TempoMapCase{"UnevenBeats",
                     conducted("piece.p", 1000, {500, 520, 480, 700, 450, 600, 380, 510, 530})},
        TempoMapCase{"SlowBeats", conducted("piece.p", 300, {2500, 3100, 2700, 2900, 2600})},
        TempoMapCase{"APickup", withPickup()},
        TempoMapCase{"ANoteBeforeTheFirstBeat",
                     joined({{200, ""}}, conducted("piece.p", 1500, {500, 480, 520, 500, 510}))},
        TempoMapCase{"SixEightInTwo",
                     conducted("piece.mid", 1000, {740, 780, 700, 760, 820, 690, 750}, 2),
                     piece(6, 3, 720, 8), 1.5, "6/8"},
        TempoMapCase{
            "TwoTwoInHalves",
            joined({{400, ""}}, conducted("piece.mid", 1000, {980, 1040, 1010, 960, 1100}, 2)),
            piece(2, 1, 960, 6), 2, "2/2"},
        TempoMapCase{"SixEightConductedInSix",
                     conducted("piece.mid", 1000, {260, 240, 250, 270, 230, 250, 260, 240}, 6),
                     piece(6, 3, 240, 12),
                     0.5,
                     "6/8",
                     {"--beats-per-bar", "6"}}),
    kCaseName);

}  // namespace
