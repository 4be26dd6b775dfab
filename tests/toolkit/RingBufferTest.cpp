/*
 * Checks a ring that serves as a queue and as a history at once. Insert and extract work on the
 * queue, where the oldest held element leaves first, while element looks back from the newest
 * insert whether or not a value was extracted. Both views share the same slots, so the tests mix
 * them to show where they differ. A size must be set before use, and misuse ends the program with
 * an error line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/RingBuffer.h"

namespace {

// A ring of four whose slots hold their own numbers, so an element read names its slot.
void labelSlots(RingBuffer<int>& ring) {
    ring.setSize(4);
    // Before the first insert, looking back 0 reaches the last slot, so back 0 writes 3 into slot
    // 3 and back 3 writes 0 into slot 0. Writing works because element returns a reference.
    for (int back = 0; back < 4; ++back) {
        ring.element(back) = 3 - back;
    }
}

struct IndexCase {
    int index;
    int slot;
};

class RingBufferIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(RingBufferIndex, CountsBackFromTheNewestWhicheverTheSign) {
    RingBuffer<int> ring;
    labelSlots(ring);
    ring.insert(99);  // the first insert after sizing lands in slot 0
    // The insert replaced the label of slot 0 with 99; the other slots still hold their own
    // numbers. Slot 0 is now the newest, so index 1 wraps to slot 3 and index -3 reaches slot 1
    // just as 3 does.
    const int expected = GetParam().slot == 0 ? 99 : GetParam().slot;
    EXPECT_EQ(ring.element(GetParam().index), expected);
}

INSTANTIATE_TEST_SUITE_P(Slots, RingBufferIndex,
                         ::testing::Values(IndexCase{0, 0}, IndexCase{1, 3}, IndexCase{2, 2},
                                           IndexCase{3, 1}, IndexCase{-2, 2}, IndexCase{-3, 1}),
                         [](const auto& info) {
                             const int index = info.param.index;
                             // A sign is not allowed in a test name, so it is spelled out.
                             return (index < 0 ? "Minus" : "Plus") +
                                    std::to_string(std::abs(index));
                         });

// Positive values are inserted, 0 extracts; every extracted value is collected, then the rest
// is drained, so the whole sequence shows what the ring handed out and in which order.
struct QueueCase {
    const char* name;
    int capacity;
    std::vector<int> operations;
    int countAfter;
    std::vector<int> handedOut;
};

class RingBufferQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(RingBufferQueue, HandsOutHeldElementsOldestFirst) {
    const QueueCase& c = GetParam();
    RingBuffer<int> ring;
    ring.setSize(c.capacity);
    std::vector<int> handedOut;
    for (int operation : c.operations) {
        if (operation == 0) {
            handedOut.push_back(ring.extract());
        } else {
            ring.insert(operation);
        }
    }
    // The count is checked before the drain below brings it to 0.
    EXPECT_EQ(ring.getCount(), c.countAfter);
    while (ring.getCount() > 0) {
        handedOut.push_back(ring.extract());
    }
    EXPECT_EQ(handedOut, c.handedOut);
}

// An insert into a full ring discards the oldest held element. In OverflowAfterExtract, 1 is
// extracted, then 3, 4 and 5 fill the ring beside 2, and 6 pushes 2 out, leaving 3, 4, 5 and 6.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RingBufferQueue,
    ::testing::Values(
        QueueCase{"InterleavedExtract", 4, {1, 2, 0, 3}, 2, {1, 2, 3}},
        QueueCase{"WrapsAroundTheEnd", 3, {1, 2, 3, 0, 0, 0, 4, 5}, 2, {1, 2, 3, 4, 5}},
        QueueCase{"FullRingLosesOldest", 4, {1, 2, 3, 4, 5, 6}, 4, {3, 4, 5, 6}},
        QueueCase{"OverflowAfterExtract", 4, {1, 2, 0, 3, 4, 5, 6}, 4, {1, 3, 4, 5, 6}},
        QueueCase{"CapacityOne", 1, {7, 8, 9}, 1, {9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RingBufferHistory, ElementSeesTheNewestWhateverWasExtracted) {
    RingBuffer<int> ring;
    ring.setSize(4);
    for (int value : {10, 20, 30}) {
        ring.insert(value);
    }
    EXPECT_EQ(ring.extract(), 10);
    ring.insert(40);
    EXPECT_EQ(ring.getCount(), 3);
    EXPECT_EQ(ring.element(0), 40);
    // The extracted 10 is no longer counted, but its slot has not been overwritten and can still
    // be read.
    EXPECT_EQ(ring.element(3), 10);
    for (int value : {50, 60, 70}) {
        ring.insert(value);
    }
    EXPECT_EQ(ring.element(0), 70);
    // Three more inserts wrap around and replace 10, 20 and 30, so 40 is now the oldest value in
    // reach.
    EXPECT_EQ(ring.element(3), 40);
}

TEST(RingBufferHistory, ResetEmptiesTheQueueButKeepsTheSlots) {
    RingBuffer<int> ring;
    ring.setSize(4);
    ring.insert(1);
    ring.insert(2);
    ring.reset();
    EXPECT_EQ(ring.getCount(), 0);
    // Reset moves the write position back to the start without clearing. Values 1 and 2 sit in
    // slots 0 and 1, which are now three and two steps back from the last slot.
    EXPECT_EQ(ring.element(3), 1);
    EXPECT_EQ(ring.element(2), 2);
    ring.insert(5);
    EXPECT_EQ(ring.element(0), 5);
    EXPECT_EQ(ring.extract(), 5);
}

TEST(RingBufferSize, ZeroLeavesAnEmptyRingWithoutStorage) {
    RingBuffer<int> ring;
    ring.setSize(4);
    ring.insert(1);
    ring.setSize(0);
    EXPECT_EQ(ring.getSize(), 0);
    // The element held before the resize is gone, so the count does not outlive the storage.
    EXPECT_EQ(ring.getCount(), 0);
    EXPECT_EXIT(ring.element(0), ::testing::ExitedWithCode(1),
                ::testing::Eq("Error: buffer has no allocated space\n"));
}

struct MisuseCase {
    const char* name;
    std::function<void(RingBuffer<int>&)> misuse;
    std::string line;
};

class RingBufferMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(RingBufferMisuse, EndsTheProgramWithItsLine) {
    RingBuffer<int> ring;
    // The misuse runs in a child process. Each case gets a ring without a size and must set one
    // itself if its error needs it.
    EXPECT_EXIT(GetParam().misuse(ring), ::testing::ExitedWithCode(1),
                ::testing::Eq(GetParam().line + "\n"));
}

// One element in four slots: enough for a single extraction, and leaves 3 as the highest index.
void sizedFour(RingBuffer<int>& ring) {
    ring.setSize(4);
    ring.insert(1);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RingBufferMisuse,
    ::testing::Values(MisuseCase{"NegativeSize", [](RingBuffer<int>& r) { r.setSize(-1); },
                                 "Error: cannot have a negative buffer size: -1"},
                      MisuseCase{"ExtractEmpty",
                                 [](RingBuffer<int>& r) {
                                     sizedFour(r);
                                     r.extract();
                                     // The first extraction empties the ring; the second is the
                                     // one that fails.
                                     r.extract();
                                 },
                                 "Error: no elements in buffer to extract."},
                      MisuseCase{"IndexAtCapacity",
                                 [](RingBuffer<int>& r) {
                                     sizedFour(r);
                                     r.element(4);
                                 },
                                 "Error:   Invalid access: 4, maximum is 3"},
                      MisuseCase{"NegativeIndexAtCapacity",
                                 [](RingBuffer<int>& r) {
                                     sizedFour(r);
                                     // The sign is dropped before the range check, so the message
                                     // names 4, not -4.
                                     r.element(-4);
                                 },
                                 "Error:   Invalid access: 4, maximum is 3"},
                      MisuseCase{"MostNegativeIndex",
                                 [](RingBuffer<int>& r) {
                                     sizedFour(r);
                                     // The magnitude of INT_MIN does not fit in an int, so it has
                                     // to be worked out in a type that can hold 2147483648.
                                     r.element(INT_MIN);
                                 },
                                 "Error:   Invalid access: 2147483648, maximum is 3"},
                      MisuseCase{"UnsizedElement", [](RingBuffer<int>& r) { r.element(0); },
                                 "Error: buffer has no allocated space"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
