/*
 * Builds each box line from a frame character, 77 columns of filling and a second frame character;
 * the rules repeat a fill string, the text lines pad with blanks.
 */
#include "shell/BoxPrinter.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int kInnerWidth = 77;

// The code page 437 shapes of the menus, as UTF-8.
constexpr const char* kDoubleHorizontal = "\u2550";  // 0xCD
constexpr const char* kSingleHorizontal = "\u2500";  // 0xC4
constexpr const char* kDoubleVertical = "\u2551";    // 0xBA

// The fill is a string rather than a char because each of these shapes takes three bytes in UTF-8.
void printRule(const char* left, const char* fill, const char* right) {
    std::string line = left;
    for (int i = 0; i < kInnerWidth; ++i) {
        line += fill;
    }
    std::cout << line << right << std::endl;
}

// A negative count becomes zero, since as a string length it would turn into a huge one.
void printFramed(int leftBlanks, const char* text, int rightBlanks) {
    std::cout << kDoubleVertical << std::string(leftBlanks > 0 ? leftBlanks : 0, ' ') << text
              << std::string(rightBlanks > 0 ? rightBlanks : 0, ' ') << kDoubleVertical
              << std::endl;
}

}  // namespace

void printBoxTop() {
    printRule("\u2554", kDoubleHorizontal, "\u2557");
}

void printBoxSeparator() {
    printRule("\u255f", kSingleHorizontal, "\u2562");
}

void printBoxBottom() {
    printRule("\u255a", kDoubleHorizontal, "\u255d");
}

void printBoxLine(const char* text) {
    printFramed(0, text, kInnerWidth - static_cast<int>(std::strlen(text)));
}

// An odd blank goes to the right: a text of 10 leaves 67, so 33 before it and 34 after.
void printBoxCentered(const char* text) {
    const int spare = kInnerWidth - static_cast<int>(std::strlen(text));
    const int left = spare / 2;
    printFramed(left, text, spare - left);
}
