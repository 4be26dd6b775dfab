/*
 * Teaches a RehearsalMemory from takes with known beat times and checks the beat lengths it then
 * holds and the message it leaves. Most takes are built in memory by takeOf; the last test goes
 * through a file on disk. Each test starts with an empty memory, and learn must succeed before
 * lengths has anything for a piece. A take of n beats yields n - 1 lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conductor/follow/RehearsalMemory.h"
#include "tests/support/TakeFile.h"
#include "tests/support/TestSupport.h"
#include "toolkit/Recording.h"

namespace {

// The pieces being played: learn accepts a take only if it is of one of these.
const std::vector<std::string> kPieces{"fugue.mid", "waltz.mid"};

Recording takeOf(const std::string& piece, const std::vector<double>& beats) {
    Recording take;
    EXPECT_TRUE(take.read(testsupport::takeFile(piece, beats)));
    return take;
}

TEST(RehearsalMemory, LearnsEachBeatsLengthByItsNumber) {
    RehearsalMemory memory;
    ASSERT_TRUE(memory.learn(takeOf("fugue.mid", {1000, 1500, 2300, 2800}), "a.mid", kPieces));
    EXPECT_EQ(memory.getMessage(), "rehearsal: a.mid teaches 4 beats of fugue.mid");
    ASSERT_TRUE(memory.lengths("fugue.mid"));
    const std::vector<double>& lengths = *memory.lengths("fugue.mid");
    // Four beats have three gaps: 1500 - 1000 = 500, 2300 - 1500 = 800 and 2800 - 2300 = 500. The
    // start at 1000 does not count.
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 500, 1e-6);
    EXPECT_NEAR(lengths[1], 800, 1e-6);
    EXPECT_NEAR(lengths[2], 500, 1e-6);
    EXPECT_FALSE(memory.lengths("waltz.mid"));
}

// A take 10 % slower on the whole shapes the beats as much as the first.
TEST(RehearsalMemory, ScalesATakeToTheOthersBeforeAveraging) {
    RehearsalMemory memory;
    ASSERT_TRUE(memory.learn(takeOf("fugue.mid", {0, 500, 1300, 1800}), "a.mid", kPieces));
    // Every gap is 1.1 times the first take's: 550, 880, 550. Averaged unscaled, the lengths would
    // be 525 and 840, outside the tolerance of 1.
    ASSERT_TRUE(memory.learn(takeOf("fugue.mid", {0, 550, 1430, 1980}), "b.mid", kPieces));
    const std::vector<double>& lengths = *memory.lengths("fugue.mid");
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 500, 1);
    EXPECT_NEAR(lengths[1], 800, 1);
}

TEST(RehearsalMemory, SaysWhichBeatsATakeOfAnotherLengthDoesNotHave) {
    RehearsalMemory memory;
    ASSERT_TRUE(memory.learn(takeOf("fugue.mid", {0, 500, 1000, 1500, 2000}), "a.mid", kPieces));
    ASSERT_TRUE(memory.learn(takeOf("fugue.mid", {0, 500, 1000}), "b.mid", kPieces));
    EXPECT_EQ(memory.getMessage(),
              "rehearsal: b.mid teaches 3 beats of fugue.mid; beats 4 to 5 are not in it");
    // The shorter take does not cut the memory down: the four lengths from five beats remain.
    EXPECT_EQ(memory.lengths("fugue.mid")->size(), 4u);
}

TEST(RehearsalMemory, RefusesATakeOfAnotherPieceInOneLine) {
    RehearsalMemory memory;
    EXPECT_FALSE(memory.learn(takeOf("nocturne.mid", {0, 500, 1000}), "n.mid", kPieces));
    EXPECT_EQ(memory.getMessage(),
              "n.mid is a take of nocturne.mid, not of a piece played: give takes of the same "
              "piece");
    EXPECT_FALSE(memory.lengths("nocturne.mid"));
}

TEST(RehearsalMemory, RefusesAFileThatIsNoTake) {
    const testsupport::TempDir dir;
    testsupport::writeBytes(dir.file("notes.txt"), {'h', 'i'});
    RehearsalMemory memory;
    EXPECT_FALSE(memory.learn(dir.file("notes.txt"), kPieces));
    // Looks for only part of the message.
    EXPECT_NE(memory.getMessage().find("is not a take"), std::string::npos) << memory.getMessage();
}

}  // namespace
