#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MessageText.h"

namespace {

struct Case {
    const char* name;
    platform::ShortMessage message;
    const char* text;
};

class MessageTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(MessageTextTest, ReadsAsAMusicianNamesIt) {
    EXPECT_EQ(messageText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTextTest,
    ::testing::Values(
        Case{"NoteOn", {0x90, 60, 100}, "ch  1  note on  C4   vel 100  ############"},
        Case{"SoftSharpOnLastChannel", {0x9F, 61, 7}, "ch 16  note on  C#4  vel   7  "},
        Case{"NoteOnWithoutVelocity", {0x90, 21, 0}, "ch  1  note off A0"},
        Case{"NoteOffLowestKey", {0x81, 0, 64}, "ch  2  note off C-1"},
        Case{"SustainOn", {0xB0, 64, 127}, "ch  1  sustain on"},
        Case{"SustainOff", {0xB0, 64, 0}, "ch  1  sustain off"},
        Case{"AllNotesOff", {0xB3, 123, 0}, "ch  4  all notes off"},
        Case{"OtherController", {0xB0, 7, 90}, "ch  1  controller 7 = 90"},
        Case{"ProgramChange", {0xC1, 5}, "ch  2  program 5"},
        Case{"PitchBendCentre", {0xE0, 0, 64}, "ch  1  pitch bend 0"},
        Case{"PitchBendLowest", {0xE0, 0, 0}, "ch  1  pitch bend -8192"},
        Case{"KeyPressure", {0xA0, 60, 90}, "ch  1  key pressure C4 = 90"},
        Case{"ChannelPressure", {0xD2, 33}, "ch  3  channel pressure 33"},
        Case{"SystemMessage", {0xF8}, "system 0xf8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
