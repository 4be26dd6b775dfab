#pragma once

#include "rillando/NoteScheduler.h"
#include "rillando/ScheduledNote.h"
#include "toolkit/TimedMessage.h"

class MidiHistoryPort;

// Answers every struck key, on the synthesizer or on the computer keyboard, with a sweep: a run
// of notes from that key, `step` semitones apart in `direction`, one every `rate` milliseconds,
// until the next key would leave 21 to 96. Each sweep is one function event of the scheduler.
class SweepGenerator {
  public:
    // Neither reference is used before the first call, so the generator may be built before the
    // port and the clock it is given.
    SweepGenerator(MidiHistoryPort& synthPort, const int& currentTime);
    SweepGenerator(const SweepGenerator&) = delete;
    SweepGenerator& operator=(const SweepGenerator&) = delete;

    // Once per main-loop pass, after the port has sorted its input and the time is refreshed.
    void pollInput();
    // Every computer key that is not a shell command.
    void handleKey(int character);
    void startSweep(const TimedMessage& message);
    void sweepStep(ScheduledNote& sweep);
    void keyboardNote(int character);
    void printDescription() const;

    NoteScheduler& getScheduler() { return scheduler; }

  private:
    static constexpr int kLowestKey = 21;
    static constexpr int kHighestKey = 96;

    static void sweepStepHandler(void* generator, ScheduledNote& sweep);
    static int noteKeyOffset(int character);
    void changeStep(int change);
    void changeRate(int change);
    void reverseDirection();
    void playKeyboardKey(int key, int velocity);

    MidiHistoryPort& synthPort;
    const int& currentTime;
    NoteScheduler scheduler;
    int octave = 4;
    int step = 1;
    int direction = +1;
    int rate = 300;
    int lastKeyboardKey = 0;
    ScheduledNote sweepTemplate;
    // The note that the last step of any sweep played: the next step of any sweep ends it.
    ScheduledNote stepNote;
};
