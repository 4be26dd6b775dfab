#pragma once

#include <optional>
#include <vector>

#include "rillando/ScheduledNote.h"
#include "rillando/Scratchpad.h"

class MidiSender;

// Keeps the program's timed events: calls the function events that are due and ends the notes
// whose time has run out. Driven from the console thread, once per main-loop pass, with the
// pass's currentTime; a thing due at time t acts on the first tick later than t, and ticks come
// a tick period apart.
//
// With exact timing, every pass ticks and a thing due at t acts on the first pass whose time
// to the microsecond has reached t; nothing wakes the loop while nothing is listed.
class NoteScheduler {
  public:
    static constexpr int kDefaultCapacity = 2000;

    explicit NoteScheduler(const int& currentTime, int capacity = kDefaultCapacity);
    NoteScheduler(const NoteScheduler&) = delete;
    NoteScheduler& operator=(const NoteScheduler&) = delete;

    void setTickPeriod(int milliseconds) { tickPeriod = milliseconds; }
    // Times by passTime, the pass's time to the microsecond, from now on.
    void useExactTiming(const double& time) { passTime = &time; }
    bool timesExactly() const { return passTime != nullptr; }
    // Stores a copy of the record; the pointer stays valid while the record is in use.
    ScheduledNote* add(const ScheduledNote& note);
    // Fires what is due and ends what has run out, on the port given.
    void tick(MidiSender& synth);
    // The next tick acts on the first pass whose currentTime is later than this. Ticks come
    // whether or not anything is listed, so that a sweep started between two of them sounds
    // its first note within one period, as it would from any pass.
    int getNextDueTime() const { return nextDueTime; }
    // The time at which a pass next has work here (milliseconds, to the fraction): the next tick;
    // with exact timing the earliest listed event, none while nothing is listed.
    std::optional<double> wakeTime() const;

    // The number of leading list entries a tick examines: a high-water mark that drops by at
    // most one per tick, not a count of busy entries.
    int getActiveCount() const { return activeCount; }
    const Scratchpad& getScratchpad() const { return pad; }

  private:
    int firstFreeEntry() const;
    // Whether a thing due at `time` acts in this pass.
    bool hasCome(int time) const;
    std::optional<double> earliestListed() const;
    void processActiveList(MidiSender& synth);
    void processEntry(int index, MidiSender& synth);

    const int& currentTime;
    Scratchpad pad;
    // Empty list entries refer to it; it stays Free, so they count as free.
    ScheduledNote emptyRecord = ScheduledNote::makeFree();
    std::vector<ScheduledNote*> active;
    int activeCount = 0;
    int tickPeriod = 10;
    int nextDueTime = 0;
    const double* passTime = nullptr;
};
