/*
 * Feeds byte streams to platform::MidiByteParser one byte at a time and compares the messages it
 * hands back, in order, with a table. Each row of the table becomes a test named after its first
 * field. The rows cover running status, real-time bytes in the middle of other messages, skipped
 * exclusives, and data that belongs to no message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/platform/MidiByteParser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<std::uint32_t>;

struct ParserCase {
    const char* name;
    Bytes input;
    Messages expected;
};

// A fresh parser for each call keeps running status from leaking between cases. A push that
// completes no message yields nothing, so the result can be shorter than the input or empty.
Messages parse(const Bytes& bytes) {
    platform::MidiByteParser parser;
    Messages messages;
    for (const std::uint8_t byte : bytes) {
        if (const auto message = parser.push(byte)) {
            messages.push_back(*message);
        }
    }
    return messages;
}

class MidiByteParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(MidiByteParserTest, DeliversTheMessagesOfTheStream) {
    EXPECT_EQ(parse(GetParam().input), GetParam().expected);
}

// Expected messages are packed with the status in the lowest byte, then the first and second data
// bytes: 0x90, 60, 100 gives 0x643C90, as 60 is 0x3C and 100 is 0x64. Under running status, 62, 0
// after a 0x91 message gives 0x003E91.
const ParserCase kCases[] = {
    {"NoteOn", {0x90, 60, 100}, {0x643C90}},
    {"ProgramChangeHasOneDataByte", {0xC3, 5, 0xD1, 70}, {0x05C3, 0x46D1}},
    {"RunningStatusRepeatsTheStatus",
     {0x91, 60, 100, 62, 0, 64, 90},
     {0x643C91, 0x003E91, 0x5A4091}},
    {"RunningStatusAfterOneDataByteMessage", {0xC0, 1, 2, 3}, {0x01C0, 0x02C0, 0x03C0}},
    {"RealTimeInsideAMessageComesAtOnce", {0x90, 0xF8, 60, 0xFE, 100}, {0xF8, 0xFE, 0x643C90}},
    {"RealTimeKeepsRunningStatus", {0xB0, 7, 100, 0xFA, 7, 90}, {0x6407B0, 0xFA, 0x5A07B0}},
    {"DataWithoutStatusIsDropped", {10, 20, 0x80, 60, 0}, {0x003C80}},
    {"ExclusiveIsSkippedWhole", {0xF0, 0x43, 0x12, 0x00, 0xF7, 0x90, 1, 2}, {0x020190}},
    {"ExclusiveEndsRunningStatus", {0x90, 1, 2, 0xF0, 5, 0xF7, 3, 4}, {0x020190}},
    {"RealTimeInsideExclusiveComesAtOnce", {0xF0, 1, 0xF8, 2, 0xF7}, {0xF8}},
    {"StatusEndsAnUnterminatedExclusive", {0xF0, 1, 2, 0x90, 3, 4}, {0x040390}},
    {"NewStatusDropsAnUnfinishedMessage", {0x90, 60, 0xB0, 64, 127}, {0x7F40B0}},
    {"SongPositionHasTwoDataBytes", {0xF2, 0x10, 0x20}, {0x2010F2}},
    {"SystemCommonEndsRunningStatus", {0x90, 1, 2, 0xF3, 4, 5, 6}, {0x020190, 0x04F3}},
    {"TimeCodeQuarterFrame", {0xF1, 0x35}, {0x35F1}},
    {"TuneRequestHasNoData", {0xF6, 7}, {0xF6}},
    {"StrayEndOfExclusiveIsIgnored", {0xF7, 1, 2}, {}},
    {"PitchBend", {0xE2, 0x00, 0x40}, {0x4000E2}},
};

INSTANTIATE_TEST_SUITE_P(Streams, MidiByteParserTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
