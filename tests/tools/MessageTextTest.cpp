#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MessageText.h"

namespace {

struct Case {
    platform::ShortMessage message;
    const char* text;
};

class MessageTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(MessageTextTest, ReadsAsAMusicianNamesIt) {
    EXPECT_EQ(messageText(GetParam().message), GetParam().text);
}

const Case kCases[] = {
    Case{{0x90, 60, 100}, "ch  1  note on  C4   vel 100  ############"},
    Case{{0x9F, 61, 7}, "ch 16  note on  C#4  vel   7  "},
    Case{{0x90, 21, 0}, "ch  1  note off A0"},
    Case{{0x81, 0, 64}, "ch  2  note off C-1"},
    Case{{0xB0, 64, 127}, "ch  1  sustain on"},
    Case{{0xB0, 64, 0}, "ch  1  sustain off"},
    Case{{0xB3, 123, 0}, "ch  4  all notes off"},
    Case{{0xB0, 7, 90}, "ch  1  controller 7 = 90"},
    Case{{0xC1, 5}, "ch  2  program 5"},
    Case{{0xE0, 0, 64}, "ch  1  pitch bend 0"},
    Case{{0xE0, 0, 0}, "ch  1  pitch bend -8192"},
    Case{{0xA0, 60, 90}, "ch  1  key pressure C4 = 90"},
    Case{{0xD2, 33}, "ch  3  channel pressure 33"},
    Case{{0xF8}, "system 0xf8"},
};

INSTANTIATE_TEST_SUITE_P(Messages, MessageTextTest, ::testing::ValuesIn(kCases));

}  // namespace
