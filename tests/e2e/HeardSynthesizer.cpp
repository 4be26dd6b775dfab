/*
 * Runs FluidSynth on a JACK server of its own and measures, from a recording of its output, when
 * sound starts, when it ends and how loud it is. The recorder exists only after start(), so the
 * measuring methods need that call first; they wait for the recording to reach the frames they
 * look at.
 */
#include "tests/e2e/HeardSynthesizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

namespace e2e {

namespace {

// Long enough for the longest test's whole performance.
constexpr int kRecordedSeconds = 120;

}  // namespace

// The process id keeps the servers of tests run in parallel apart. As members, the two variables
// come before the server, so they are set before it is made and outlast it.
HeardSynthesizer::HeardSynthesizer(const std::string& folder)
    : serverName("kovex-sound-" + std::to_string(::getpid())),
      serverVariable("JACK_DEFAULT_SERVER", serverName),
      noServerStarted("JACK_NO_START_SERVER", "1"),
      server(serverName, testsupport::JackServer::Cycles::WaitForClients),
      logPath(folder + "/fluidsynth.log") {}

void HeardSynthesizer::start() {
    ASSERT_TRUE(server.ready());
    recorder = std::make_unique<testsupport::AudioRecorder>(kRecordedSeconds);
    ASSERT_TRUE(recorder->connected());
    synth = std::make_unique<testsupport::FluidSynth>(recorder->sampleRate(), logPath);
    const bool up = server.hasPort(testsupport::FluidSynth::kMidiIn);
    // Read before the assertion, so that a failure can show it.
    const std::vector<std::uint8_t> log = testsupport::readFileBytes(logPath);
    ASSERT_TRUE(up) << "FluidSynth's log:\n" << std::string(log.begin(), log.end());
    // Once its sound is recorded, FluidSynth is active, and its MIDI port can be connected.
    ASSERT_TRUE(
        recorder->listenTo(testsupport::FluidSynth::kLeft, testsupport::FluidSynth::kRight));
}

PtyProgram::Environment HeardSynthesizer::environment() const {
    return {{"KOVEX_MIDI_API", "jack"},
            {"JACK_DEFAULT_SERVER", serverName},
            {"JACK_NO_START_SERVER", "1"}};
}

double HeardSynthesizer::millisecondsToSound(jack_nframes_t from) {
    recorder->waitUntilRecorded(from + recorder->frames(1000));
    const auto sound = recorder->firstReaching(from, kSilent);
    return sound ? recorder->milliseconds(*sound - from) : std::numeric_limits<double>::infinity();
}

double HeardSynthesizer::millisecondsToSilence(jack_nframes_t from) {
    // Too short a recording could pass for silence, so it counts as infinity and not as 0.
    if (!recorder->waitUntilRecorded(from + recorder->frames(2500))) {
        return std::numeric_limits<double>::infinity();
    }
    const auto sound = recorder->lastReaching(from, kSilent);
    return sound ? recorder->milliseconds(*sound - from) : 0;
}

double HeardSynthesizer::peakBefore(jack_nframes_t moment, int milliseconds) {
    recorder->waitUntilRecorded(moment);
    const jack_nframes_t span = recorder->frames(milliseconds);
    // Frames are unsigned: with a span of 9600, moment 4000 starts at 0 instead of wrapping round.
    return recorder->peak(moment > span ? moment - span : 0, moment);
}

bool HeardSynthesizer::waitForSilence() {
    return testsupport::waitFor([&] { return peakBefore(recorder->recordedEnd(), 200) < kSilent; });
}

}  // namespace e2e
