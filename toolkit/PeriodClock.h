#pragma once

#include <cstdint>

// Millisecond clock with a period. Every clock of a program counts from one shared start,
// taken when the program's first clock is built.
class PeriodClock {
  public:
    PeriodClock();

    int getTime() const;
    // The millisecond counter's reading at which getTime() first reads `time`: the moment a
    // wait for that time sleeps until.
    std::int64_t counterAt(std::int64_t time) const;
    int expired() const;
    void reset();
    void setPeriod(double milliseconds);

  private:
    double start;
    double period = 1000.0;
};
