/*
 * Drives a NoteScheduler by hand and checks when its records fire, end and give up their entries.
 * The scheduler is built on the fixture's `now`, so a test moves time by assigning that variable
 * and then calling tick, which takes just the port. Function events report through a counting
 * Handler, while sounding notes show up as bytes in the synthesizer file. The later tests fill the
 * pool until it grows, or churn it, to check that stored records keep their place and still get
 * visited.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "rillando/NoteScheduler.h"
#include "tests/rillando/SynthFile.h"

namespace {

// Must stay beyond the times ticked in the tests that use it; the growth test also adds an index
// to it to give every record its own start time.
constexpr int kNeverDue = 1000000;

// A handler that counts its calls and then does what the test asks with its event.
struct Handler {
    int calls = 0;
    std::function<void(ScheduledNote&)> action;

    // Matches the scheduler's plain callback form, so the Handler comes back through the untyped
    // target pointer. An empty action is allowed and leaves the event as it was, which means it
    // fires again on the next tick.
    static void handle(void* target, ScheduledNote& event, MidiSender&) {
        Handler& handler = *static_cast<Handler*>(target);
        ++handler.calls;
        if (handler.action) {
            handler.action(event);
        }
    }
};

// The event carries a pointer to the handler, not a copy, so the handler has to outlive every tick
// that could fire the event.
ScheduledNote functionEvent(Handler& handler, int startTime) {
    ScheduledNote event;
    event.reset(0);
    event.setState(ScheduledNote::FunctionEvent);
    event.setHandler(&Handler::handle, &handler);
    event.setStartTime(startTime);
    return event;
}

ScheduledNote soundingNote(int key, int endTime) {
    ScheduledNote note;
    note.reset(0);
    note.setKey(key);
    note.setState(ScheduledNote::Sounding);
    note.setEndTime(endTime);
    return note;
}

class NoteSchedulerTest : public ::testing::Test {
  protected:
    void tickAt(int time) {
        now = time;
        scheduler.tick(synth.port);
    }

    SynthFile synth;
    int now = 0;
    NoteScheduler scheduler{now};
    Handler idle;
};

TEST_F(NoteSchedulerTest, FiresStrictlyAfterTheDueTimeOnTicksAPeriodApart) {
    Handler handler;
    scheduler.add(functionEvent(handler, 100));
    // Ticks need more than 10 ms between them: 110 is past the due time 100 but too close to the
    // pass at 100, so the event fires at 111. It keeps its start time, so it fires again at 122,
    // while 121 is again too early.
    const struct {
        int time;
        int calls;
    } passes[] = {{100, 0}, {110, 0}, {111, 1}, {121, 1}, {122, 2}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.time);
        tickAt(pass.time);
        EXPECT_EQ(handler.calls, pass.calls);
    }
}

// A sweep-like event and a note, seen by a loop that passes every millisecond and by one that
// sleeps until the tick the scheduler says is next: both fire and end them at the same times.
TEST_F(NoteSchedulerTest, ALoopThatSleepsUntilTheNextDueTickSeesEveryTickAPassingLoopSees) {
    const auto run = [this](NoteScheduler& loop, bool sleeping) {
        std::vector<int> fired;
        // Lives for one run, while the loop keeps a pointer to it, so a loop must not be ticked
        // again after its run returns.
        Handler sweep;
        sweep.action = [&](ScheduledNote& event) {
            fired.push_back(now);
            // Moving the start on from its old value, not from `now`, keeps the due times at 35,
            // 55, 75 and so on, however late a tick comes.
            event.setStartTime(event.getStartTime() + 20);
        };
        now = 0;
        loop.add(functionEvent(sweep, 35));
        loop.add(soundingNote(60, 47));
        while (now < 400) {
            // The added 1 is needed because an event fires strictly after its due time.
            now = sleeping ? loop.getNextDueTime() + 1 : now + 1;
            loop.tick(synth.port);
        }
        // Reading the new bytes here also drains them, so the second run is compared on its own
        // output alone.
        return std::make_pair(fired, synth.newBytes());
    };
    const auto passing = run(scheduler, false);
    NoteScheduler sleepingScheduler{now};
    EXPECT_EQ(run(sleepingScheduler, true), passing);
    EXPECT_GT(passing.first.size(), 10u);
    EXPECT_FALSE(passing.second.empty());
}

TEST_F(NoteSchedulerTest, EndsASoundingNoteOnTheFirstTickAfterItsEnd) {
    scheduler.add(soundingNote(60, 50));
    tickAt(50);
    EXPECT_TRUE(synth.newBytes().empty());
    tickAt(61);
    EXPECT_EQ(synth.newBytes(), (std::vector<int>{0x90, 60, 0}));
    EXPECT_EQ(scheduler.getActiveCount(), 0);
    tickAt(72);
    EXPECT_TRUE(synth.newBytes().empty());
}

TEST_F(NoteSchedulerTest, HandlerThatFreesItsRecordIsNotCalledAgainAndItsEntryIsReused) {
    Handler ending;
    ending.action = [](ScheduledNote& event) { event.setState(ScheduledNote::Free); };
    scheduler.add(functionEvent(ending, 0));
    scheduler.add(functionEvent(idle, kNeverDue));
    tickAt(1);
    tickAt(20);
    EXPECT_EQ(ending.calls, 1);

    // Two live idle events now exist, so a count of 2 shows that the freed record's entry is not
    // still counted beside them.
    scheduler.add(functionEvent(idle, kNeverDue));
    EXPECT_EQ(scheduler.getActiveCount(), 2);
}

TEST_F(NoteSchedulerTest, ActiveCountDropsByOnePerPass) {
    scheduler.add(soundingNote(60, kNeverDue));
    scheduler.add(soundingNote(61, 5));
    scheduler.add(soundingNote(62, 5));
    ASSERT_EQ(scheduler.getActiveCount(), 3);
    // Both notes ending at 5 are silenced in the pass at 10, yet the count goes from 3 to 2 there
    // and reaches 1 in the next pass. It then stays at 1 for the note that is still sounding.
    const struct {
        int time;
        int activeCount;
    } passes[] = {{10, 2}, {30, 1}, {50, 1}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.time);
        tickAt(pass.time);
        EXPECT_EQ(scheduler.getActiveCount(), pass.activeCount);
    }
    EXPECT_EQ(synth.newBytes(), (std::vector<int>{0x90, 61, 0, 0x90, 62, 0}));
}

TEST_F(NoteSchedulerTest, GrowsWhenFullAndKeepsEveryRecordInItsSlot) {
    std::vector<ScheduledNote*> stored;
    for (int i = 0; i < NoteScheduler::kDefaultCapacity; ++i) {
        stored.push_back(scheduler.add(functionEvent(idle, kNeverDue + i)));
    }
    const Scratchpad& pad = scheduler.getScratchpad();
    // Remembers which slot each address belonged to before the growth. Growing must not move
    // records, since callers hold the pointers that add returned; the last loop compares those
    // pointers with the same slots afterwards.
    std::map<const ScheduledNote*, int> slotOf;
    for (int index = 0; index < pad.getSize(); ++index) {
        slotOf[&pad.slot(index)] = index;
    }

    ::testing::internal::CaptureStdout();
    const ScheduledNote* added = scheduler.add(functionEvent(idle, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "+++ scratchpad is growing. current size: 2000 Add on is: 1601\n");

    EXPECT_EQ(pad.getSize(), 3601);
    EXPECT_EQ(added, &pad.slot(2000));
    EXPECT_EQ(scheduler.getActiveCount(), 2001);
    for (int i = 0; i < NoteScheduler::kDefaultCapacity; ++i) {
        ASSERT_EQ(stored[i], &pad.slot(slotOf.at(stored[i])));
        ASSERT_EQ(stored[i]->getStartTime(), kNeverDue + i);
    }
}

TEST_F(NoteSchedulerTest, HandlerThatMakesThePoolGrowStillChangesItsStoredRecord) {
    // Starts at 1 to leave one place free, which the growing event takes, so the add inside its
    // handler is the one that overflows the pool.
    for (int i = 1; i < NoteScheduler::kDefaultCapacity; ++i) {
        scheduler.add(functionEvent(idle, kNeverDue));
    }
    Handler growing;
    growing.action = [this](ScheduledNote& event) {
        scheduler.add(soundingNote(70, 0));
        // Written after the pool has grown under the running handler. If the reference no longer
        // led to the stored record, the old start time 0 would remain and the tick at 20 would
        // call the handler a second time.
        event.setStartTime(kNeverDue);
    };
    const ScheduledNote* event = scheduler.add(functionEvent(growing, 0));

    ::testing::internal::CaptureStdout();
    tickAt(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "+++ scratchpad is growing. current size: 2000 Add on is: 1601\n");
    EXPECT_EQ(event->getStartTime(), kNeverDue);
    // The note listed beyond the first 2000 entries is visited in the same pass.
    EXPECT_EQ(synth.newBytes(), (std::vector<int>{0x90, 70, 0}));

    tickAt(20);
    EXPECT_EQ(growing.calls, 1);
}

}  // namespace

// Sweeps of one note each, started a dozen to a tick, each leaving its note to sound for a
// while: the churn of a burst of keys. Freed sweeps leave their entries behind, and their slots
// are taken again at random, so an event can land beyond the ticked part of the list.
TEST_F(NoteSchedulerTest, EveryEventAddedUnderChurnIsFired) {
    constexpr int kEvents = 20000;
    constexpr int kPerTick = 12;
    Handler handler;
    handler.action = [this](ScheduledNote& event) {
        // A note sounds for about 27 ticks of 11 ms, so at 12 new events a tick some 330 notes are
        // held at once while sweeps come and go.
        scheduler.add(soundingNote(100, now + 300));
        event.setState(ScheduledNote::Free);
    };
    for (int added = 0, time = 0; added < kEvents; time += 11) {
        for (int i = 0; i < kPerTick && added < kEvents; ++i, ++added) {
            scheduler.add(functionEvent(handler, time));
        }
        tickAt(time + 1);
    }
    // Adding ends near time 18326, so these ten ticks at 220000 and later come after every due
    // time and give events left over from the main loop their chance to fire.
    for (int time = 11 * kEvents; time < 11 * kEvents + 100; time += 11) {
        tickAt(time);
    }
    EXPECT_EQ(handler.calls, kEvents);
}
