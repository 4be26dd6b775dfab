/*
 * Plays a sweep generator against a stream port that writes to a file, and checks the notes, their
 * timing and the printed lines. The rig feeds in console keys or queued note-ons, advances a
 * millisecond counter by hand, and decodes the new bytes after each step into timed notes. Time
 * moves only in runUntil, so everything one press sends carries the same time. Standard output
 * stays captured for the whole life of a rig, and each case in a table builds its own, so settings
 * and sounding notes don't carry over.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rillando/SweepGenerator.h"
#include "tests/rillando/SynthFile.h"

namespace {

// One note-on as it left the port, stamped with the rig's millisecond count; velocity 0 marks the
// end of a note.
struct Played {
    int time;
    int key;
    int velocity;
};

// The generator with its synthesizer file, run pass by pass as the shell's main loop runs it.
// Its console output is kept for the test to read.
struct SweepRig {
    SweepRig() { ::testing::internal::CaptureStdout(); }
    ~SweepRig() { ::testing::internal::GetCapturedStdout(); }

    // What was printed since the last call.
    std::string printed() {
        // Reading the capture also stops it, so a new one starts at once; the destructor needs one
        // running.
        std::string text = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        return text;
    }

    void press(const std::string& keys) {
        for (char key : keys) {
            sweeps.handleKey(key, synth.port);
        }
        collect();
    }

    // A note-on from the synthesizer, queued as the input driver queues it.
    void strike(int key, int velocity) {
        TimedMessage message{};
        message.status = 0x90;
        message.data1 = static_cast<std::uint8_t>(key);
        message.data2 = static_cast<std::uint8_t>(velocity);
        synth.port.insert(message);
    }

    // Passes one millisecond apart up to the given time, noting when each message went out.
    void runUntil(int time) {
        // The clock moves before the generator is polled, so a note struck at 0 is first seen at
        // 1. A time already reached runs no pass.
        while (now < time) {
            synth.port.poll();
            ++now;
            sweeps.pollInput(synth.port);
            collect();
        }
    }

    void collect() {
        const std::vector<int> bytes = synth.newBytes();
        // Reads whole three-byte messages. Adding 2 to i, rather than subtracting from the
        // unsigned size, keeps an empty read from wrapping round. Leftover bytes would be lost, as
        // newBytes already counts them as seen.
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
            EXPECT_EQ(bytes[i], 0x90);
            played.push_back({now, bytes[i + 1], bytes[i + 2]});
        }
    }

    std::vector<Played> noteOns() const {
        std::vector<Played> ons;
        for (const Played& note : played) {
            if (note.velocity != 0) {
                ons.push_back(note);
            }
        }
        return ons;
    }

    std::vector<int> soundedKeys() const {
        std::vector<int> keys;
        for (const Played& note : noteOns()) {
            keys.push_back(note.key);
        }
        return keys;
    }

    // The keys whose last message was a note-on with a velocity.
    std::vector<int> stillSounding() const {
        // Later messages overwrite earlier ones for the same key, so a key struck twice and ended
        // once counts as silent. The map returns keys in ascending order.
        std::map<int, int> last;
        for (const Played& note : played) {
            last[note.key] = note.velocity;
        }
        std::vector<int> keys;
        for (const auto& [key, velocity] : last) {
            if (velocity != 0) {
                keys.push_back(key);
            }
        }
        return keys;
    }

    SynthFile synth;
    int now = 0;
    // Built from now, which must therefore be declared before it.
    SweepGenerator sweeps{now};
    std::vector<Played> played;
};

std::vector<int> keysFrom(int first, int last) {
    std::vector<int> keys;
    for (int key = first; key <= last; ++key) {
        keys.push_back(key);
    }
    return keys;
}

// Empty text gives an empty string, which is how the "7" case shows that a key printed nothing.
std::string lastLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        last = line;
    }
    return last;
}

// The range bounds the next key, not the struck one: 100 sounds once in either direction, since
// both 101 and 99 lie above 96. A strikeKey of -1 means the keys alone start the sweep.
TEST(SweepGeneratorTest, SweepsRunFromTheStruckKeyUntilTheNextKeyLeavesTheRange) {
    const struct {
        const char* name;
        std::string keys;
        int strikeKey;
        std::vector<int> sounded;
    } cases[] = {
        {"step 1 up from 60", "", 60, keysFrom(60, 96)},
        {"step 12 down from 60", std::string(11, '=') + "\\", 60, {60, 48, 36, 24}},
        {"up from 100", "", 100, {100}},
        {"down from 100", "\\", 100, {100}},
        {"z in octave 0, played and then swept", "0z", -1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SweepRig rig;
        rig.press(c.keys);
        if (c.strikeKey >= 0) {
            rig.strike(c.strikeKey, 100);
        }
        // Long enough for the longest case: 37 keys at 300 ms each take 11100 ms.
        rig.runUntil(15000);
        EXPECT_EQ(rig.soundedKeys(), c.sounded);
        EXPECT_EQ(rig.stillSounding(), std::vector<int>{});
        EXPECT_EQ(rig.sweeps.getScheduler().getActiveCount(), 0);
    }
}

// Rate moves by 20 from 300, so fourteen presses of [ reach 20 and the fifteenth stays there. A
// key that hits a bound still prints the value.
TEST(SweepGeneratorTest, SettingKeysHoldTheirBoundsAndSayTheNewValue) {
    const struct {
        std::string keys;
        std::string lastLine;
    } cases[] = {
        {"-", "Step = 1"},
        {std::string(11, '='), "Step = 12"},
        {std::string(12, '='), "Step = 12"},
        {"[", "Rate = 280"},
        {std::string(14, '['), "Rate = 20"},
        {std::string(15, '['), "Rate = 20"},
        {std::string(30, ']'), "Rate = 900"},
        {"\\", "Down"},
        {"\\\\", "Up"},
        {"7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SweepRig rig;
        rig.press(c.keys);
        EXPECT_EQ(lastLine(rig.printed()), c.lastLine);
    }
}

TEST(SweepGeneratorTest, StartPrintsItsUpLineWhateverTheDirection) {
    SweepRig rig;
    rig.press("\\]");
    rig.strike(60, 100);
    rig.runUntil(1);
    EXPECT_EQ(rig.printed(), "Down\nRate = 320\nUP:   StartKey = 60\tVelocity = 100\tRate = 320\n");
}

TEST(SweepGeneratorTest, NoteOnWithoutVelocityStartsNothing) {
    SweepRig rig;
    rig.strike(60, 0);
    rig.runUntil(1000);
    EXPECT_EQ(rig.printed(), "");
    EXPECT_TRUE(rig.played.empty());
}

TEST(SweepGeneratorTest, StepChangesActFromTheNextNoteWhileTheRateStaysTheSweeps) {
    SweepRig rig;
    rig.strike(60, 100);
    rig.runUntil(20);
    // The first note has played by now and 61 is already chosen with step 1, so step 2 shows only
    // from 63 on.
    rig.press("=]");
    rig.runUntil(1000);

    const std::vector<Played> ons = rig.noteOns();
    ASSERT_EQ(ons.size(), 4u);
    const int keys[] = {60, 61, 63, 65};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ons[k].key, keys[k]);
        EXPECT_EQ(ons[k].velocity, 100);
        // Due every 300 ms from the start at 1, played at the first tick after that.
        EXPECT_GT(ons[k].time, 1 + 300 * k);
        // Tight enough to tell the rates apart: the third note must come by 612, while a rate of
        // 320 would make it due at 641.
        EXPECT_LE(ons[k].time, 1 + 300 * k + 11);
    }
}

TEST(SweepGeneratorTest, EachStepEndsTheNoteOfTheStepBeforeWhicheverSweepPlayedIt) {
    SweepRig rig;
    rig.strike(60, 100);
    rig.strike(72, 90);
    // Both sweeps have played their first note by 20, and neither is due its second until about
    // 300.
    rig.runUntil(20);
    ASSERT_EQ(rig.played.size(), 3u);
    const int expected[][2] = {{60, 100}, {60, 0}, {72, 90}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.played[i].key, expected[i][0]);
        EXPECT_EQ(rig.played[i].velocity, expected[i][1]);
    }
}

// A note key adds its semitone to twelve times the octave, which is 4 until a digit changes it:
// "5s" gives 5 * 12 + 1 = 61, and the comma, twelve above z, gives 60.
TEST(SweepGeneratorTest, NoteKeysPlayTheirOctaveAtARandomVelocityAndStartASweep) {
    const struct {
        const char* keys;
        int key;
    } cases[] = {{"z", 48}, {",", 60}, {"5s", 61}, {"0m", 11}, {"9,", 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SweepRig rig;
        rig.press(c.keys);
        // The first note key ends no note before it: none has sounded.
        ASSERT_EQ(rig.played.size(), 1u);
        EXPECT_EQ(rig.played[0].key, c.key);
        const int velocity = rig.played[0].velocity;
        EXPECT_GE(velocity, 80);
        EXPECT_LE(velocity, 126);

        // The sweep plays the key again as its first note.
        rig.runUntil(20);
        EXPECT_EQ(rig.printed(), "UP:   StartKey = " + std::to_string(c.key) +
                                     "\tVelocity = " + std::to_string(velocity) + "\tRate = 300\n");
        // Exactly two messages also means the sweep's first step sends no ending for the note the
        // keyboard played.
        ASSERT_EQ(rig.played.size(), 2u);
        EXPECT_EQ(rig.played[1].key, c.key);
        EXPECT_EQ(rig.played[1].velocity, velocity);
    }
}

// Each key ends the keyboard's last note again, whether or not it still sounds; before the first
// note key no key sends anything.
TEST(SweepGeneratorTest, AnyOtherKeyStillEndsTheLastKeyboardNoteButNoneBeforeTheFirst) {
    SweepRig rig;
    rig.press("A");
    EXPECT_TRUE(rig.played.empty());
    rig.press("c");
    // Drops the note-on of c, key 52, so that only what A and B send is counted. No pass runs, so
    // its sweep adds nothing.
    rig.played.clear();
    rig.press("AB");
    ASSERT_EQ(rig.played.size(), 2u);
    for (const Played& played : rig.played) {
        EXPECT_EQ(played.key, 52);
        EXPECT_EQ(played.velocity, 0);
    }
}

}  // namespace
