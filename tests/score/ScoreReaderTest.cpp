/*
 * Checks how ScoreReader turns the bytes of a score into events, both from a file and from a
 * buffer in memory. An event is a length byte, a type, a delta and then its data. The tests write
 * such bytes through the fixture, open a reader on them and compare what readEvent fills in. The
 * reader sums the deltas of the events it has returned as its score position, which shows whether
 * it stayed in step.
 */
#include <dirent.h>

#include <string>

#include "conductor/score/ScoreReader.h"
#include "tests/score/ScoreFixture.h"

namespace {

struct ReadCase {
    const char* name;
    Bytes file;
    int type;
    int delta;
    // One less than the length byte, so 5 for length 6 and -1 for length 0; it is not the number
    // of data bytes.
    int count;
    std::vector<int> data;
};

class ScoreReaderTest : public ScoreFixture, public ::testing::WithParamInterface<ReadCase> {};
class ScoreFileTest : public ScoreFixture {};

std::vector<int> dataOf(const ScoreEvent& event) {
    std::vector<int> data;
    for (int i = 0; i < event.dataCount; ++i) {
        data.push_back(event.d(i));
    }
    return data;
}

// scorec reads the bytes of a score as the player reads its file.
TEST_P(ScoreReaderTest, ReadsOneEvent) {
    const ReadCase& c = GetParam();
    writeScore("case.p", c.file);
    ScoreReader fromFile;
    ASSERT_TRUE(fromFile.open("case.p"));
    ScoreReader fromBytes;
    fromBytes.openBytes(c.file);
    for (ScoreReader* reader : {&fromFile, &fromBytes}) {
        SCOPED_TRACE(reader == &fromFile ? "from the file" : "from bytes");
        ScoreEvent event;
        ASSERT_TRUE(reader->readEvent(event));
        EXPECT_EQ(event.type, c.type);
        EXPECT_EQ(event.delta, c.delta);
        EXPECT_EQ(event.count, c.count);
        EXPECT_EQ(dataOf(event), c.data);
        // The reader starts at position 0, so after one event its position equals that event's
        // delta, with any rests before it included.
        EXPECT_EQ(reader->getScorePosition(), c.delta);
    }
}

// In the first case two events of type 6 are swallowed as rests, so the delta is 10 + 20 + 5 = 35.
// A length of 0 or 2 still takes a type and a delta, as length 3 does, while length 1 gives type 0
// and keeps the delta 7.
INSTANTIATE_TEST_SUITE_P(
    Events, ScoreReaderTest,
    ::testing::Values(ReadCase{"RestsAddToTheNextDelta",
                               {3, 6, 10, 3, 6, 20, 6, 22, 5, 1, 60, 100},
                               22,
                               35,
                               5,
                               {1, 60, 100}},
                      ReadCase{"BeatWithoutData", {3, 2, 0}, 2, 0, 2, {}},
                      ReadCase{"LengthOneLeavesNoType", {1, 1, 7}, 0, 7, 0, {}},
                      ReadCase{"LengthZeroReadsLikeThree", {0, 2, 4, 3, 36, 0}, 2, 4, -1, {}},
                      ReadCase{"LengthTwoReadsLikeThree", {2, 36, 9, 3, 2, 0}, 36, 9, 1, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ScoreFileTest, ShortChordReadsTheMissingVelocityAsZero) {
    // Length 5 leaves two data bytes after the type 1 and the delta 0: 1 and 60, with no third
    // byte for d(2) to return.
    writeScore("short.p", {5, 1, 0, 1, 60});
    ScoreReader reader;
    ASSERT_TRUE(reader.open("short.p"));
    ScoreEvent event;
    ASSERT_TRUE(reader.readEvent(event));
    EXPECT_EQ(dataOf(event), (std::vector<int>{1, 60}));
    EXPECT_EQ(event.d(2), 0);
}

TEST_F(ScoreFileTest, LongEventKeepsItsFirstBytesAndStaysInStep) {
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each byte holds its index plus one, so the last one kept, at kMaxData - 1, must read
        // kMaxData.
        data[i] = static_cast<std::uint8_t>(i + 1);
    }
    writeScore("long.p", joined({scoreEvent(1, 5, data), scoreEvent(36, 7)}));
    ScoreReader reader;
    ASSERT_TRUE(reader.open("long.p"));
    ScoreEvent event;
    ASSERT_TRUE(reader.readEvent(event));
    EXPECT_EQ(event.count, 42);
    ASSERT_EQ(event.dataCount, ScoreEvent::kMaxData);
    EXPECT_EQ(event.d(ScoreEvent::kMaxData - 1), ScoreEvent::kMaxData);
    EXPECT_EQ(event.d(ScoreEvent::kMaxData), 0);
    ASSERT_TRUE(reader.readEvent(event));
    EXPECT_EQ(event.type, 36);
    EXPECT_EQ(reader.getScorePosition(), 12);
}

TEST_F(ScoreFileTest, EndInsideAnEventKeepsNothingOfIt) {
    // The ends are an event cut before its delta, one cut inside its data, a whole rest with no
    // event after it, and nothing at all. The rest's 10 ticks must not reach the position, which
    // stays at 3.
    for (const Bytes& end : {Bytes{6, 22}, Bytes{6, 22, 5, 1}, Bytes{3, 6, 10}, Bytes{}}) {
        const Bytes score = joined({scoreEvent(2, 3), end});
        writeScore("cut.p", score);
        ScoreReader fromFile;
        ASSERT_TRUE(fromFile.open("cut.p"));
        ScoreReader fromBytes;
        fromBytes.openBytes(score);
        for (ScoreReader* reader : {&fromFile, &fromBytes}) {
            ScoreEvent event;
            ASSERT_TRUE(reader->readEvent(event));
            EXPECT_FALSE(reader->readEvent(event));
            EXPECT_EQ(event.type, 2);
            EXPECT_EQ(reader->getScorePosition(), 3);
        }
    }
}

TEST_F(ScoreFileTest, MissingFileIsNotOpen) {
    ScoreReader reader;
    writeScore("there.p", {3, 2, 0});
    ASSERT_TRUE(reader.open("there.p"));
    // A failed open also drops the file that was open before it.
    EXPECT_FALSE(reader.open("absent.p"));
    EXPECT_FALSE(reader.isOpen());
    ScoreEvent event;
    EXPECT_FALSE(reader.readEvent(event));
}

// Open descriptors and file modes as Linux has them.
#ifndef _WIN32
int openDescriptors() {
    // The count includes "." and ".." and the descriptor opendir itself holds, so only the
    // difference between two counts means anything.
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    while (::readdir(fds) != nullptr) {
        ++count;
    }
    ::closedir(fds);
    return count;
}

TEST_F(ScoreFileTest, ReplacedFileIsClosed) {
    writeScore("a.p", {3, 2, 0});
    ScoreReader reader;
    ASSERT_TRUE(reader.open("a.p"));
    int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(reader.open("a.p"));
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ScoreFileTest, ReadOnlyFileCountsAsNotFound) {
    writeScore("locked.p", {3, 2, 0});
    ASSERT_EQ(::chmod(dir.file("locked.p").c_str(), 0444), 0);
    ScoreReader reader;
    // Opening needs write permission, which mode 0444 denies to everyone but root, so the expected
    // result depends on the user who runs the test.
    EXPECT_EQ(reader.open("locked.p"), ::geteuid() == 0);
}

#endif

}  // namespace
