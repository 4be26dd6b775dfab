#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Appends events to a score file's bytes: length, type, delta, data. A delta above 255 ticks
// goes out as rests of 255 before the event.
class ScoreWriter {
  public:
    static constexpr int kMaxDataBytes = 29;

    explicit ScoreWriter(std::vector<std::uint8_t>& score) : score(score) {}

    void add(int delta, int type, const std::vector<std::uint8_t>& data);
    void add(int delta, int type, std::initializer_list<int> data);

  private:
    std::vector<std::uint8_t>& score;
};
