#pragma once

// Millisecond clock with a period. Every clock of a program counts from one shared start,
// taken when the program's first clock is built.
class PeriodClock {
  public:
    PeriodClock();

    int getTime() const;
    int expired() const;
    void reset();
    void setPeriod(double milliseconds);

  private:
    double start;
    double period = 1000.0;
};
