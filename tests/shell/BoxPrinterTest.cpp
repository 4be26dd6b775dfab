/*
 * Checks the exact text the box printing functions send to standard output. Each call runs inside
 * printed(), which captures the output, and the result is compared with a line built from repeated
 * pieces and padding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/BoxPrinter.h"

namespace {

// Takes a string rather than a char because a box-drawing character is several bytes long in
// UTF-8.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

std::string printed(const std::function<void()>& print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(BoxPrinter, RulesAreSeventyNineCharactersOfBoxDrawing) {
    EXPECT_EQ(printed(printBoxTop), "╔" + repeat("═", 77) + "╗\n");
    EXPECT_EQ(printed(printBoxSeparator), "╟" + repeat("─", 77) + "╢\n");
    EXPECT_EQ(printed(printBoxBottom), "╚" + repeat("═", 77) + "╝\n");
}

TEST(BoxPrinter, TextsArePaddedToTheBoxWidth) {
    struct Case {
        std::function<void(const char*)> print;
        std::string text;
        int left;
        int right;
    };
    const std::string seventy(70, 'x');
    const std::string full(77, 'x');
    const std::string tooLong(80, 'x');
    // The inside is 77 wide. Centred text puts the odd space on the right: 70 characters leave 7,
    // split 3 and 4. Text of 80 characters is printed whole, without padding.
    const Case cases[] = {
        {printBoxLine, "   abc", 0, 71},   {printBoxLine, full, 0, 0},
        {printBoxLine, tooLong, 0, 0},     {printBoxLine, "", 0, 77},
        {printBoxCentered, seventy, 3, 4}, {printBoxCentered, "ab", 37, 38},
        {printBoxCentered, full, 0, 0},    {printBoxCentered, tooLong, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string expected =
            "║" + std::string(c.left, ' ') + c.text + std::string(c.right, ' ') + "║\n";
        EXPECT_EQ(printed([&] { c.print(c.text.c_str()); }), expected) << c.text;
    }
}

}  // namespace
