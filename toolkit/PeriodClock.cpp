/*
 * Measures elapsed milliseconds and the whole periods within them. Clocks share the first one's
 * starting point until reset gives a clock its own.
 */
#include "toolkit/PeriodClock.h"

#include <cstdlib>
#include <iostream>

#include "toolkit/platform/MillisecondCounter.h"

namespace {

double counterReading() {
    return static_cast<double>(platform::millisecondCounter());
}

// Taken by the first clock of the program; every clock counts from it.
double programStart = -1.0;

}  // namespace

PeriodClock::PeriodClock() {
    if (programStart == -1.0) {
        programStart = counterReading();
    }
    start = programStart;
}

int PeriodClock::getTime() const {
    return static_cast<int>(counterReading() - start);
}

double PeriodClock::getPreciseTime() const {
    return static_cast<double>(platform::microsecondCounter()) / 1000.0 - start;
}

double PeriodClock::counterAt(double time) const {
    return start + time;
}

// Only counts, without restarting: 600 ms into a period of 250 it returns 2, and goes on rising
// until reset.
int PeriodClock::expired() const {
    if (getTime() < static_cast<int>(period)) {
        return 0;
    }
    return static_cast<int>((counterReading() - start) / period);
}

void PeriodClock::reset() {
    start = counterReading();
}

void PeriodClock::setPeriod(double milliseconds) {
    // Written as a negation so that NaN is refused too; expired divides by the period.
    if (!(milliseconds >= 1.0)) {
        std::cerr << "Error: period too small: " << milliseconds << std::endl;
        std::exit(1);
    }
    period = milliseconds;
}
