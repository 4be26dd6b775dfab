#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/support/TestSupport.h"

namespace {

using e2e::ConductorStage;
using e2e::MidiMessage;
using e2e::NamedCase;
using Bytes = std::vector<std::uint8_t>;

// Score events as a score file holds them: length, type, delta, then the data bytes.
Bytes singleNote(std::uint8_t key) {
    return {6, 22, 0, 1, key, 100};
}
const Bytes kBeat{3, 2, 0};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string numberedScore(int n) {
    return "score" + std::to_string(n) + ".p";
}

std::string scoreLine(int n) {
    return "SCORE" + std::to_string(n) + "       \n";
}

// The scores are the test's own bytes; the baton is the test writing reports into its FIFO.
class ConductorScores : public ConductorStage {
  protected:
    // In place of the sample score of that name, if there is one.
    void writeScore(const std::string& name, const Bytes& bytes) {
        std::filesystem::remove(work(name));
        testsupport::writeBytes(work(name), bytes);
    }

    void startWithMenu() {
        testsupport::writeText(work("midi.def"), kStandardMidiDef);
        start();
        ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    }

    // Started with score0.p opened, its first note heard, and old enough that a strike is not
    // taken for a bounce of a beat at the program's start.
    void startAtTheFirstNote(std::uint8_t key) {
        startWithMenu();
        ASSERT_TRUE(program->waitForText(scoreLine(0))) << program->screen();
        ASSERT_TRUE(testsupport::waitFor([&] { return timesHeard(key) == 1; }))
            << program->screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // The first part of a stick 1 trigger report: what playback takes as a strike.
    void strike() { testsupport::writeBytes(work("frombaton"), {160, 1, 100}); }

    void selectScore(const std::string& name, const std::string& answer) {
        program->type("s");
        ASSERT_TRUE(program->waitForText("type name of score file \n")) << program->screen();
        program->type(name + "\n");
        ASSERT_TRUE(program->waitForText(answer)) << program->screen();
    }

    long timesHeard(int key) const {
        const std::vector<MidiMessage> messages = synthMessages();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const MidiMessage& m) { return m.isNoteOn() && m.data1 == key; });
    }
};

// What the numbered files after score0.p hold: nothing to play.
struct Unplayable : NamedCase {
    Bytes bytes;
};

class ScoreCycle : public ConductorScores, public ::testing::WithParamInterface<Unplayable> {};

TEST_P(ScoreCycle, ComesBackToTheOneScoreThatPlays) {
    writeScore(numberedScore(0), joined({singleNote(60), kBeat, singleNote(62)}));
    for (int n = 1; n < 5; ++n) {
        writeScore(numberedScore(n), GetParam().bytes);
    }
    startAtTheFirstNote(60);
    strike();
    std::string cycle = "END OF SCORE\n";
    for (int n = 1; n < 5; ++n) {
        cycle += scoreLine(n) + "END OF SCORE\n";
    }
    ASSERT_TRUE(program->waitForText(cycle + scoreLine(0))) << program->screen();
    EXPECT_TRUE(testsupport::waitFor([&] { return timesHeard(60) == 2; })) << program->screen();
}

INSTANTIATE_TEST_SUITE_P(Files, ScoreCycle,
                         ::testing::Values(Unplayable{{"Empty"}, {}},
                                           Unplayable{{"CutOffInAnEvent"}, {6, 22, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each empty file ends once, and then the player waits; a start by the performer goes round
// once more.
TEST_F(ConductorScores, FiveEmptyFilesDoNotCycleForEver) {
    for (int n = 0; n < 5; ++n) {
        writeScore(numberedScore(n), {});
    }
    startWithMenu();
    std::string round;
    for (int n = 0; n < 5; ++n) {
        round += scoreLine(n) + "END OF SCORE\n";
    }
    ASSERT_TRUE(program->waitForText(round)) << program->screen();
    EXPECT_EQ(printedAfter("n", "NOBAT MODE ON\n"), "");
    // z starts score4.p again, at its end.
    std::string again = "END OF SCORE\n";
    for (int n = 0; n < 4; ++n) {
        again += scoreLine(n) + "END OF SCORE\n";
    }
    EXPECT_EQ(printedAfter("zn", "NOBAT MODE OFF\n"), again);
}

// Playback waits at a Beat of score0.p while the performer opens named.p; the strike then goes
// on with named.p, whether or not an open of a missing file came first.
struct SelectCase : NamedCase {
    std::vector<std::string> missingFirst;
};

class SelectWhilePlaying : public ConductorScores,
                           public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectWhilePlaying, GoesOnWithTheNewFileAtTheNextStrike) {
    writeScore(numberedScore(0), joined({singleNote(60), kBeat, singleNote(61)}));
    writeScore("named.p", singleNote(70));
    startAtTheFirstNote(60);
    for (const std::string& missing : GetParam().missingFirst) {
        selectScore(missing, "SCORE NOT FOUND\n");
    }
    selectScore("named", "playing existing .p file \ntype COMMAND (type z to start playing)\n");
    strike();
    EXPECT_TRUE(testsupport::waitFor([&] { return timesHeard(70) == 1; })) << program->screen();
    EXPECT_EQ(timesHeard(61), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Selects, SelectWhilePlaying,
    ::testing::Values(SelectCase{{"Alone"}, {}}, SelectCase{{"AfterAMissingFile"}, {"nosuch"}},
                      SelectCase{{"AfterTwoMissingFiles"}, {"nosuch", "norsuch"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
