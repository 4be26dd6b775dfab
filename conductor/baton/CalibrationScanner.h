#pragma once

#include <cstdint>
#include <istream>
#include <string>

// Reads whitespace-separated words and integers from a calibration file with the semantics of a
// formatted stream: once a read fails, every later read fails too.
class CalibrationScanner {
  public:
    static constexpr std::size_t kMaxWordLength = 255;

    explicit CalibrationScanner(std::istream& in) : in(in) {}

    // A word longer than kMaxWordLength fails the scanner; the word then holds nothing useful.
    void readWord(std::string& word);
    // Decimal, octal after a leading 0, hexadecimal after 0x or 0X, with an optional sign.
    // A value beyond 16 bits stores the nearest limit and fails; no digits leave value as it was.
    void readInt(std::int16_t& value);

    bool failed() const { return failure; }

  private:
    void skipSpace();
    bool readDigits(int base, std::int64_t& magnitude);

    std::istream& in;
    bool failure = false;
};
