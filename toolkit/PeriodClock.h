#pragma once

#include <cstdint>

// Millisecond clock with a period. Every clock of a program counts from one shared start,
// taken when the program's first clock is built.
class PeriodClock {
  public:
    PeriodClock();

    int getTime() const;
    // The same time to the microsecond, for timing finer than whole milliseconds:
    // getTime() is its whole part.
    double getPreciseTime() const;
    // The counter's reading (milliseconds, to the fraction) at which the clock reads `time`:
    // the moment a wait for that time sleeps until.
    double counterAt(double time) const;
    int expired() const;
    void reset();
    void setPeriod(double milliseconds);

  private:
    double start;
    double period = 1000.0;
};
