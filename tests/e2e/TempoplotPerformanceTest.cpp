// A performance conducted by the real conductor with batonsim striking a steady beat, recorded
// with --record and drawn by the real tempoplot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/TempoplotChecks.h"
#include "toolkit/MidiFile.h"

namespace {

using e2e::ConductorStage;

// Eight bars of 4/4 at 120 bpm, a note on every beat.
std::vector<std::uint8_t> eightBars() {
    MidiFile file;
    file.setTicksPerQuarter(480);
    const std::size_t track = file.addTrack();
    file.addMeta(track, 0, MidiFile::kTempo, {char(0x07), char(0xA1), char(0x20)});
    for (std::uint32_t beat = 0; beat < 32; ++beat) {
        file.addChannelMessage(track, beat * 480, 0x90, 60 + beat % 12, 90);
        file.addChannelMessage(track, beat * 480 + 400, 0x80, 60 + beat % 12, 0);
    }
    return file.write();
}

class TempoplotPerformance : public ConductorStage {
  protected:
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
    testsupport::writeBytes(parent("song.mid"), eightBars());
    const std::string convert = std::string(SCOREC_BINARY) + " " + parent("song.mid") + " " +
                                work("score0.p") + " >/dev/null";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    startSimulator();
    startReady({"--record", work("take.mid")});
    conductUntil("500", 10);
    conductUntil("400", 22);
    program->type("Q");
    ASSERT_EQ(program->waitForExit(), 0);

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

}  // namespace
