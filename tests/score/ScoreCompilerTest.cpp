/*
 * Checks the compiler that turns score text into score bytes, one event per line. One table pairs
 * texts with the exact bytes, the other pairs faulty texts with the message, which gives the line
 * number and the offending word.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "conductor/score/ScoreCompiler.h"
#include "tests/score/ScoreFixture.h"

namespace {

struct CompileCase {
    const char* text;
    Bytes score;
};

TEST(ScoreCompilerTest, TextBecomesScoreBytes) {
    // The first byte of an event counts itself, the type, the delta and the data, so a note with
    // three data bytes has length 6. Note names count from c-1 as 0: f#3 is 12 * 4 + 6 = 54. A
    // delta has one byte, so 600 ticks become two type 6 events of 255 and a measure with the
    // remaining 90.
    const CompileCase cases[] = {
        {"0 beat", {3, 2, 0}},
        {"24 chord 1 c4 70 e4 70", {8, 1, 24, 1, 60, 70, 64, 70}},
        {"0 note 2 f#3 40 # comment", {6, 22, 0, 2, 54, 40}},
        {"0 note 2 bb2 40\n\n# a line of comment\n5 noteoff 2 46",
         {6, 22, 0, 2, 46, 40, 5, 23, 5, 2, 46}},
        {"0 note 1 c-1 1 g9 2", {8, 22, 0, 1, 0, 1, 127, 2}},
        {"600 measure", {3, 6, 255, 3, 6, 255, 3, 36, 90}},
        {"0 controller 0 3 7 0 5 100 0", {10, 21, 0, 0, 3, 7, 0, 5, 100, 0}},
    };
    for (const CompileCase& c : cases) {
        std::istringstream text(c.text);
        ScoreCompiler compiler;
        Bytes score;
        EXPECT_TRUE(compiler.compile(text, score)) << c.text << ": " << compiler.getError();
        EXPECT_EQ(score, c.score) << c.text;
    }
}

struct ErrorCase {
    const char* text;
    const char* error;
};

TEST(ScoreCompilerTest, MistakesNameTheirLine) {
    // g#9 would be 128, one above the highest key, while plain numbers may go up to 255. The chord
    // has its first byte 1 and then 1 to 29, which makes 30 data bytes.
    const ErrorCase cases[] = {
        {"0 beat\nx beat", "line 2: \"x\" is not a delta in ticks"},
        {"5", "line 1: an event name must follow the delta"},
        {"0 trill 1", "line 1: unknown event \"trill\""},
        {"0 note 1 256 1", "line 1: \"256\" is neither a byte 0 to 255 nor a note name"},
        {"0 note 1 h4 1", "line 1: \"h4\" is neither a byte 0 to 255 nor a note name"},
        {"0 note 1 g#9 1", "line 1: \"g#9\" is neither a byte 0 to 255 nor a note name"},
        {"0 chord 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29",
         "line 1: more than 29 data bytes"},
    };
    for (const ErrorCase& c : cases) {
        std::istringstream text(c.text);
        ScoreCompiler compiler;
        Bytes score;
        EXPECT_FALSE(compiler.compile(text, score)) << c.text;
        EXPECT_EQ(compiler.getError(), c.error);
    }
}

}  // namespace
