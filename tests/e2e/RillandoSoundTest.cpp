#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "tests/e2e/HeardSynthesizer.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/JackMidiPeer.h"

namespace e2e {

namespace {

// rillando playing FluidSynth through a JACK server of the test's own. FluidSynth's port and the
// test's keyboard port are the only system devices there are, so no dialog is asked.
TEST(RillandoHeard, ANoteFromAJackClientIsHeardSweepingUntilQuitSilencesIt) {
    testsupport::TempDir dir;
    HeardSynthesizer sound(dir.path());
    ASSERT_NO_FATAL_FAILURE(sound.start());
    testsupport::AudioRecorder& recorder = *sound.recorder;
    testsupport::JackMidiPeer keyboard("tester", "", "keyboard");
    ASSERT_TRUE(keyboard.ready());
    PtyProgram::Environment environment = sound.environment();
    environment.insert(environment.end(), {{"KOVEX_MIDI_IN", ""}, {"KOVEX_MIDI_OUT", ""}});
    PtyProgram program(RILLANDO_BINARY, environment, dir.path());
    ASSERT_TRUE(program.waitForText("\n\u255a")) << program.screen();
    // rillando joins the keyboard's port as it starts; a note sent before the server's cycles
    // carry the connection would be lost.
    ASSERT_TRUE(sound.server.hasConnection("tester:keyboard"));
    recorder.waitUntilRecorded(recorder.now() + 2 * recorder.periodFrames());

    const jack_nframes_t struck = recorder.now();
    EXPECT_LT(recorder.peak(0, struck), HeardSynthesizer::kSilent) << "sound before the key";
    // From key 60 the sweep climbs for seconds, so it still sounds when the program is quit.
    const std::vector<unsigned char> noteOn = {0x90, 60, 100};
    keyboard.send(noteOn);
    ASSERT_TRUE(program.waitForText("UP:")) << program.screen();
    const double onset = sound.millisecondsToSound(struck);
    std::cout << "sound " << onset << " ms after the key" << std::endl;
    ASSERT_LT(onset, 1000);
    // Each note of the sweep ends after one step, so only a sweep that goes on is heard for
    // two seconds without a break.
    const jack_nframes_t start = struck + recorder.frames(static_cast<int>(onset));
    ASSERT_TRUE(recorder.waitUntilRecorded(start + recorder.frames(2000)));
    for (int ms = 0; ms < 2000; ms += 100) {
        const jack_nframes_t from = start + recorder.frames(ms);
        EXPECT_GT(recorder.peak(from, from + recorder.frames(100)), HeardSynthesizer::kHeard)
            << "nothing heard " << ms << " ms into the sweep";
    }

    const jack_nframes_t quit = recorder.now();
    program.type("Q");
    EXPECT_EQ(program.waitForExit(), 0) << program.screen();
    const double silence = sound.millisecondsToSilence(quit);
    std::cout << "silent " << silence << " ms after Q" << std::endl;
    EXPECT_LT(silence, 1000);
}

}  // namespace

}  // namespace e2e
