#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <sstream>
#include <thread>

#include "conductor/score/ScoreCompiler.h"
#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/HeardSynthesizer.h"

namespace e2e {

namespace {

// Short organ notes, one a beat, so that every strike finds the synthesizer silent; then an organ
// chord, held while the player waits at the next beat. The organ sounds from the first sample of
// a note (some of the SoundFont's piano samples begin with milliseconds of silence).
const char* const kScore = R"(
0   reset
0   program   1 19
0   measure
0   beat
0   note      1 c4 100
4   noteoff   1 c4
20  beat
0   note      1 e4 100
4   noteoff   1 e4
20  beat
0   note      1 g4 100
4   noteoff   1 g4
20  beat
0   chord     1 c3 90 e4 90 g4 90 c5 90
24  beat
0   chordoff  1
)";
// The strikes of the piano notes and of the chord.
constexpr int kStrikes = 4;
// Outputs 0 "Baton out", 1 "Synth" (a file), 2 "Other out", and then FluidSynth's JACK port.
constexpr const char* kMidiDef = "0 0 3 1 2\n";

struct Ending : NamedCase {
    bool signal;  // SIGTERM, or else the Q key
};

// conductor playing FluidSynth through a JACK server of the test's own, batonsim striking.
class ConductorSound : public ConductorStage {
  protected:
    void startHeard(const std::vector<std::string>& arguments, const std::string& firstHeading) {
        ASSERT_NO_FATAL_FAILURE(sound.start());
        systemMidi = sound.environment();
        startSimulator();
        ASSERT_NO_FATAL_FAILURE(startReady(arguments, kMidiDef, firstHeading));
    }
    // The program goes before the server it plays through.
    void TearDown() override {
        program.reset();
        simulator.reset();
    }

    HeardSynthesizer sound{dir.path()};
};

class ConductorHeard : public ConductorSound, public ::testing::WithParamInterface<Ending> {
  protected:
    void SetUp() override {
        std::istringstream text(kScore);
        std::vector<std::uint8_t> score;
        ScoreCompiler compiler;
        ASSERT_TRUE(compiler.compile(text, score)) << compiler.getError();
        testsupport::writeText(work("score0.p"), std::string(score.begin(), score.end()));
        ASSERT_NO_FATAL_FAILURE(startHeard({}, "SCORE0       \n"));
    }
};

TEST_P(ConductorHeard, SoundsEachStrikeWithinAPeriodAndFallsSilentAtTheEnd) {
    testsupport::AudioRecorder& recorder = *sound.recorder;
    const double periodMs = recorder.milliseconds(recorder.periodFrames());
    for (int strike = 1; strike <= kStrikes; ++strike) {
        ASSERT_TRUE(sound.waitForSilence()) << "still sounding before strike " << strike;
        const jack_nframes_t moment = recorder.now();
        simulator->command("strike 1 100");
        const double onset = sound.millisecondsToSound(moment);
        if (strike == 1) {
            EXPECT_LT(recorder.peak(0, moment), HeardSynthesizer::kSilent)
                << "sound before the first strike";
        }
        std::cout << "strike " << strike << ": sound after " << onset << " ms (period " << periodMs
                  << " ms)" << std::endl;
        EXPECT_LE(onset, periodMs + 10) << "strike " << strike << "\n" << program->screen();
    }
    // The chord of the last strike sounds on while the player waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const jack_nframes_t ending = recorder.now();
    const double chord = sound.peakBefore(ending, 200);
    std::cout << "chord at " << chord << " dBFS" << std::endl;
    EXPECT_GT(chord, HeardSynthesizer::kHeard) << "no chord heard";
    if (GetParam().signal) {
        program->sendSignal(SIGTERM);
    } else {
        program->type("Q");
    }
    const double silence = sound.millisecondsToSilence(ending);
    std::cout << "silent " << silence << " ms after the ending" << std::endl;
    EXPECT_LT(silence, 1000);
    EXPECT_NE(program->waitForExit(), -1) << program->screen();
}

INSTANTIATE_TEST_SUITE_P(Endings, ConductorHeard,
                         ::testing::Values(Ending{{"QuitKey"}, false},
                                           Ending{{"TerminateSignal"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A MIDI file conductor converts as it opens it: an organ note a beat on channel 1, written at
// velocity 90, 120 beats a minute.
const std::vector<std::uint8_t> kOrganBeats = [] {
    std::vector<std::uint8_t> notes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 19};
    for (std::uint8_t beat = 0; beat < 4; ++beat) {
        notes.insert(notes.end(),
                     {beat == 0 ? std::uint8_t{0} : std::uint8_t{28}, 0x90, std::uint8_t(60 + beat),
                      90, 20, 0x80, std::uint8_t(60 + beat), 0});
    }
    notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
    return testsupport::midiFileBytes(0, 48, {notes});
}();

// --dynamics strike on a converted file: the notes of strikes of 110 sound at least 6 dB above
// those of strikes of 40, as FluidSynth plays them.
TEST_F(ConductorSound, LoudStrikesSoundAtLeastSixDecibelsAboveSoftOnes) {
    testsupport::writeBytes(work("organ.mid"), kOrganBeats);
    ASSERT_NO_FATAL_FAILURE(startHeard({"--dynamics", "strike", "organ.mid"}, "SCORE organ.mid\n"));
    testsupport::AudioRecorder& recorder = *sound.recorder;
    const auto heardAfter = [&](int value) {
        EXPECT_TRUE(sound.waitForSilence()) << "still sounding before a strike of " << value;
        const jack_nframes_t moment = recorder.now();
        simulator->command("strike 1 " + std::to_string(value));
        EXPECT_LT(sound.millisecondsToSound(moment), 1000) << "no note after a strike of " << value;
        return sound.peakBefore(moment + recorder.frames(400), 400);
    };
    const double soft[] = {heardAfter(40), heardAfter(40)};
    const double loud[] = {heardAfter(110), heardAfter(110)};
    std::cout << "soft " << soft[0] << ", " << soft[1] << " dBFS; loud " << loud[0] << ", "
              << loud[1] << " dBFS" << std::endl;
    for (const double softPeak : soft) {
        for (const double loudPeak : loud) {
            EXPECT_GE(loudPeak - softPeak, 6.0);
        }
    }
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
}

}  // namespace

}  // namespace e2e
