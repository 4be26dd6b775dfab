#pragma once

#include "rillando/NoteScheduler.h"
#include "rillando/ScheduledNote.h"
#include "toolkit/TimedMessage.h"

class MidiHistoryPort;
class MidiSender;

// Answers every struck key, on the synthesizer or on the computer keyboard, with a sweep: a run
// of notes from that key, `step` semitones apart in `direction`, one every `rate` milliseconds,
// until the next key would leave 21 to 96. Each sweep is one function event of the scheduler.
class SweepGenerator {
  public:
    // The port it plays on is given to each call, so the generator may be built before it.
    explicit SweepGenerator(const int& currentTime);
    SweepGenerator(const SweepGenerator&) = delete;
    SweepGenerator& operator=(const SweepGenerator&) = delete;

    // Once per main-loop pass, after the port has sorted its input and the time is refreshed.
    void pollInput(MidiHistoryPort& synthPort);
    // Every computer key that is not a shell command.
    void handleKey(int character, MidiHistoryPort& synthPort);
    // The sweep's record in the scheduler.
    ScheduledNote* startSweep(const TimedMessage& message);
    void sweepStep(ScheduledNote& sweep, MidiSender& synth);
    void keyboardNote(int character, MidiHistoryPort& synthPort);

    // Each sweep's first note sounds in the pass that reads its key, and the sweeps' notes at
    // their due times by passTime, the pass's time to the microsecond (NoteScheduler).
    void useExactTiming(const double& passTime);

    NoteScheduler& getScheduler() { return scheduler; }
    const NoteScheduler& getScheduler() const { return scheduler; }

  private:
    static constexpr int kLowestKey = 21;
    static constexpr int kHighestKey = 96;

    static void sweepStepHandler(void* generator, ScheduledNote& sweep, MidiSender& synth);
    static int noteKeyOffset(int character);
    void changeStep(int change);
    void changeRate(int change);
    void reverseDirection();
    void playKeyboardKey(int key, int velocity, MidiHistoryPort& synthPort);

    const int& currentTime;
    const double* passTime = nullptr;
    NoteScheduler scheduler;
    int octave = 4;
    int step = 1;
    int direction = +1;
    int rate = 300;
    // The key the computer keyboard played last; kNoKey before the first.
    static constexpr int kNoKey = -1;
    int lastKeyboardKey = kNoKey;
    ScheduledNote sweepTemplate;
    // The note that the last step of any sweep played: the next step of any sweep ends it.
    ScheduledNote stepNote;
};
