/*
 * Sets up a temporary folder, runs conductor in it on a pseudo-terminal, and gives tests what it
 * printed and sent. The constructor makes the folders, pipes and scores that the later calls rely
 * on. A test that wants a baton calls startSimulator() before startReady(), which looks at the
 * simulator to decide what to wait for. What conductor sends lands in plain files, so the reading
 * methods parse a whole file again at each call.
 */
#include "tests/e2e/ConductorStage.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace e2e {

ConductorStage::ConductorStage() {
    std::filesystem::create_directory(dir.file("work"));
    std::filesystem::create_directory(dir.file("data"));
    testsupport::makeFifo(work("frombaton"));
    testsupport::makeFifo(work("otherin"));
    // There from the start, so that batonsim can follow it.
    testsupport::writeText(work("tobaton"), "");
    for (int n = 0; n < 5; ++n) {
        const std::string score = "score" + std::to_string(n) + ".p";
        std::filesystem::copy_file(std::string(SCORE_DIR) + "/" + score, work(score));
    }
}

void ConductorStage::startSimulator(const std::vector<std::string>& options) {
    simulator = std::make_unique<BatonSimulator>(work("tobaton"), work("frombaton"),
                                                 dir.file("batonsim.log"), options);
}

void ConductorStage::start(const std::vector<std::string>& arguments) {
    // The order of the entries gives the device numbers that midi.def uses: in kStandardMidiDef,
    // "0 0 1 1 2", the third number, 1, is "Synth" here.
    const std::string inputs = testsupport::streamDevices(
        {{"Baton in", work("frombaton")}, {"Other in", work("otherin")}});
    const std::string outputs = testsupport::streamDevices(
        {{"Baton out", work("tobaton")}, {"Synth", work("synth")}, {"Other out", work("other")}});
    PtyProgram::Environment environment{{"KOVEX_MIDI_IN", inputs},
                                        {"KOVEX_MIDI_OUT", outputs + moreOutputs},
                                        {"KOVEX_DATA_DIR", data("")}};
    environment.insert(environment.end(), systemMidi.begin(), systemMidi.end());
    if (launcher.empty()) {
        program = std::make_unique<PtyProgram>(CONDUCTOR_BINARY, environment, work(""), arguments);
        return;
    }
    // The launcher's first word becomes the program to run; its other words come before
    // conductor's path, and conductor's own arguments come last.
    std::vector<std::string> words(launcher.begin() + 1, launcher.end());
    words.push_back(CONDUCTOR_BINARY);
    words.insert(words.end(), arguments.begin(), arguments.end());
    program = std::make_unique<PtyProgram>(launcher.front(), environment, work(""), words);
}

void ConductorStage::startReady(const std::vector<std::string>& arguments, const char* midiDef,
                                const std::string& firstHeading) {
    testsupport::writeText(work("midi.def"), midiDef);
    start(arguments);
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    ASSERT_TRUE(program->waitForText(firstHeading)) << program->screen();
    // The baton answers the calibration request of the start-up; with no file named to keep
    // it in, the link says so, at a moment of its own.
    const char* const unwritten = "Cannot write calib file--no file pointer\n";
    const char* const atFirstBeat = "measure= 1 ";
    // Searches the whole screen for both texts, since they can come in either order.
    ASSERT_TRUE(testsupport::waitFor([&] {
        const std::string& screen = program->screen();
        return screen.find(atFirstBeat) != std::string::npos &&
               (!simulator || screen.find(unwritten) != std::string::npos);
    })) << program->screen();
    const std::string& screen = program->screen();
    // Without a simulator the second text never comes and find() gives npos, which is greater than
    // any position; the test of simulator keeps that from counting as last.
    const bool unwrittenLast = simulator && screen.find(unwritten) > screen.find(atFirstBeat);
    program->waitForText(unwrittenLast ? unwritten : atFirstBeat);
    // A strike within the first 100 ms of the program would count as a bounce of a beat at 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

std::vector<std::uint8_t> ConductorStage::batonBytes() const {
    return testsupport::readFileBytes(work("tobaton"));
}

std::vector<MidiMessage> ConductorStage::synthMessages() const {
    return messagesOf(testsupport::readFileBytes(work("synth")));
}

// Covers the synthesizer's file from its beginning, so keys from before a test's latest action are
// included.
std::vector<int> ConductorStage::keysPlayed() const {
    std::vector<int> keys;
    for (const MidiMessage& message : synthMessages()) {
        if (message.isNoteOn()) {
            keys.push_back(message.data1);
        }
    }
    return keys;
}

bool ConductorStage::waitForBatonBytes(std::size_t count) {
    return testsupport::waitFor([&] { return batonBytes().size() >= count; });
}

std::string ConductorStage::printedAfter(const std::string& keys, const std::string& text) {
    // The length before typing marks where the new output begins. With 100 characters then and the
    // text last found at 140, the result is the 40 characters from 100 on.
    const std::size_t from = program->screen().size();
    program->type(keys);
    if (!program->waitForText(text)) {
        return "";
    }
    const std::string& screen = program->screen();
    return screen.substr(from, screen.rfind(text) - from);
}

}  // namespace e2e
