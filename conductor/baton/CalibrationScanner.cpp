/*
 * Turns calibration text into words and 16-bit integers, looking one character ahead with peek so
 * that the character ending a token stays in the stream for the next read. Both public reads
 * return at once when an earlier one has failed, so a caller can read a whole file and test
 * failed() once at the end.
 */
#include "conductor/baton/CalibrationScanner.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// The 99 is above any base used here, so end of file and non-digits stop the loop in readDigits.
int digitValue(int c) {
    if (std::isdigit(c)) {
        return c - '0';
    }
    if (std::isxdigit(c)) {
        return std::tolower(c) - 'a' + 10;
    }
    return 99;
}

}  // namespace

void CalibrationScanner::skipSpace() {
    while (std::isspace(in.peek())) {
        in.get();
    }
}

void CalibrationScanner::readWord(std::string& word) {
    if (failure) {
        return;
    }
    skipSpace();
    word.clear();
    while (in.peek() != std::char_traits<char>::eof() && !std::isspace(in.peek())) {
        if (word.size() == kMaxWordLength) {
            failure = true;
            return;
        }
        word.push_back(static_cast<char>(in.get()));
    }
    failure = word.empty();
}

bool CalibrationScanner::readDigits(int base, std::int64_t& magnitude) {
    // Stopping at 2^40 keeps a long digit run from overflowing while staying far outside 16 bits,
    // so it still fails.
    constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
    bool any = false;
    while (digitValue(in.peek()) < base) {
        magnitude = std::min(magnitude * base + digitValue(in.get()), kSaturated);
        any = true;
    }
    return any;
}

void CalibrationScanner::readInt(std::int16_t& value) {
    if (failure) {
        return;
    }
    skipSpace();
    const bool negative = in.peek() == '-';
    if (negative || in.peek() == '+') {
        in.get();
    }
    std::int64_t magnitude = 0;
    bool any = false;
    if (in.peek() == '0') {
        in.get();
        any = true;
        if (in.peek() == 'x' || in.peek() == 'X') {
            in.get();
            any = readDigits(16, magnitude);
        } else {
            // The leading 0 already counts as a digit, so "0" reads as 0, while "08" also gives 0
            // and leaves the 8 for the next read.
            readDigits(8, magnitude);
        }
    } else {
        any = readDigits(10, magnitude);
    }
    if (!any) {
        failure = true;
        return;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    constexpr std::int64_t kLow = std::numeric_limits<std::int16_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int16_t>::max();
    failure = signedValue < kLow || signedValue > kHigh;
    value = static_cast<std::int16_t>(std::clamp(signedValue, kLow, kHigh));
}
