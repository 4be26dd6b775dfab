/*
 * Checks what a single ScheduledNote sends and which state it ends in when it is silenced, fired
 * or retriggered. A table runs each operation on a freshly prepared note and compares the bytes in
 * the synthesizer file, where a note ends as a note-on with velocity 0. A separate test covers
 * function events, which call their handler instead of sending.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rillando/ScheduledNote.h"
#include "tests/rillando/SynthFile.h"

namespace {

// Stands for a state that fire and retrigger do not act on: they send nothing and leave it
// unchanged.
constexpr int kOtherState = 5;

struct RecordCase {
    const char* name;
    int state;
    int key;
    std::function<void(ScheduledNote&, MidiSender&)> operation;
    std::vector<int> bytes;
    int stateAfter;
};

void silence(ScheduledNote& note, MidiSender& synth) {
    note.silence(synth);
}
void fire(ScheduledNote& note, MidiSender& synth) {
    note.fire(synth);
}

// Captures by value, since the closure runs from the table long after these parameters are gone. A
// velocity or channel of -1 keeps the note's own, and a key of -1 ends the note without starting
// another.
std::function<void(ScheduledNote&, MidiSender&)> retrigger(int key, int velocity, int channel) {
    return [=](ScheduledNote& note, MidiSender& synth) {
        note.retrigger(synth, key, velocity, channel);
    };
}

TEST(ScheduledNoteTest, OperationsSendTheNotesTheirStateCallsFor) {
    // A sounding note is ended on its old key before a new one starts: retriggering 60 to 64 sends
    // 60 with velocity 0, then 64 with 100. An idle note has nothing to end, so it sends just the
    // new note-on.
    const RecordCase cases[] = {
        {"silence sounding",
         ScheduledNote::Sounding,
         60,
         silence,
         {0x92, 60, 0},
         ScheduledNote::Free},
        {"silence idle", ScheduledNote::Idle, 60, silence, {}, ScheduledNote::Free},
        {"fire idle", ScheduledNote::Idle, 60, fire, {0x92, 60, 100}, ScheduledNote::Sounding},
        {"fire idle without key", ScheduledNote::Idle, -1, fire, {}, ScheduledNote::Idle},
        {"fire free", ScheduledNote::Free, 60, fire, {0x92, 60, 100}, ScheduledNote::Sounding},
        {"fire sounding",
         ScheduledNote::Sounding,
         60,
         fire,
         {0x92, 60, 0, 0x92, 60, 100},
         ScheduledNote::Sounding},
        {"fire other state", kOtherState, 60, fire, {}, kOtherState},
        {"retrigger sounding keeps velocity and channel",
         ScheduledNote::Sounding,
         60,
         retrigger(64, -1, -1),
         {0x92, 60, 0, 0x92, 64, 100},
         ScheduledNote::Sounding},
        {"retrigger idle with velocity and channel",
         ScheduledNote::Idle,
         60,
         retrigger(64, 90, 3),
         {0x93, 64, 90},
         ScheduledNote::Sounding},
        {"retrigger sounding to no key",
         ScheduledNote::Sounding,
         60,
         retrigger(-1, -1, -1),
         {0x92, 60, 0},
         ScheduledNote::Free},
        {"retrigger other state", kOtherState, 60, retrigger(64, 90, 3), {}, kOtherState},
    };
    SynthFile synth;
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduledNote note;
        // Channel 2 gives the status byte 0x92 in the table; the case that retriggers on channel 3
        // gets 0x93.
        note.reset(2);
        note.setKey(c.key);
        note.setVelocity(100);
        note.setState(c.state);
        c.operation(note, synth.port);
        EXPECT_EQ(synth.newBytes(), c.bytes);
        EXPECT_EQ(note.getState(), c.stateAfter);
    }
}

struct Calls {
    std::vector<ScheduledNote*> events;
    void* target = nullptr;

    static void record(void* target, ScheduledNote& event, MidiSender&) {
        Calls& calls = *static_cast<Calls*>(target);
        // Keeps the address, so the test can tell the event itself from a copy of it.
        calls.events.push_back(&event);
        calls.target = target;
    }
};

TEST(ScheduledNoteTest, FunctionEventCallsItsHandlerWithItselfAndSendsNothing) {
    SynthFile synth;
    Calls calls;
    ScheduledNote event;
    event.reset(0);
    event.setState(ScheduledNote::FunctionEvent);
    event.setHandler(&Calls::record, &calls);

    event.fire(synth.port);
    // Retrigger reaches the handler just as fire does, and its key is not stored: the event's key
    // is still 0 afterwards.
    event.retrigger(synth.port, 64, 90, 3);

    EXPECT_EQ(calls.events, (std::vector<ScheduledNote*>{&event, &event}));
    EXPECT_EQ(calls.target, &calls);
    EXPECT_EQ(event.getKey(), 0);
    EXPECT_TRUE(synth.newBytes().empty());
}

}  // namespace
