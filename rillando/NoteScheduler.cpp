#include "rillando/NoteScheduler.h"

#include <algorithm>

NoteScheduler::NoteScheduler(const int& currentTime, int capacity)
    : currentTime(currentTime), pad(capacity), active(capacity, &emptyRecord) {}

ScheduledNote* NoteScheduler::add(const ScheduledNote& note) {
    const int index = firstFreeEntry();
    // The first free entry can lie beyond the end of the ticked part: an entry left behind by a
    // freed event, now referring to a slot that a later event took, is not free and stops the
    // end just short of it. Stretching the end keeps the new event from being never ticked.
    if (index >= activeCount) {
        activeCount = index + 1;
    }
    ScheduledNote* stored = pad.insert(note);
    // Every record in use holds one entry, so a full list means a full pool, which the insertion
    // has just grown: the list grows with it and no event is refused.
    if (index == static_cast<int>(active.size())) {
        active.resize(std::max(pad.getSize(), index + 1), &emptyRecord);
    }
    active[index] = stored;
    return stored;
}

int NoteScheduler::firstFreeEntry() const {
    const auto found = std::find_if(active.begin(), active.end(), [](const ScheduledNote* note) {
        return note->getState() == ScheduledNote::Free;
    });
    return static_cast<int>(found - active.begin());
}

void NoteScheduler::tick(MidiSender& synth) {
    if (timesExactly()) {
        processActiveList(synth);
    } else if (currentTime > nextDueTime) {
        processActiveList(synth);
        nextDueTime = currentTime + tickPeriod;
    }
}

void NoteScheduler::processActiveList(MidiSender& synth) {
    // A handler may add events, and so lengthen the list, while the pass runs.
    for (int index = 0; index < activeCount; ++index) {
        processEntry(index, synth);
    }
    if (activeCount > 0 && active[activeCount - 1]->getState() == ScheduledNote::Free) {
        --activeCount;
    }
}

void NoteScheduler::processEntry(int index, MidiSender& synth) {
    ScheduledNote& note = *active[index];
    switch (note.getState()) {
        case ScheduledNote::FunctionEvent:
        case ScheduledNote::Idle:
            if (hasCome(note.getStartTime())) {
                note.fire(synth);
            }
            break;
        case ScheduledNote::Sounding:
            if (hasCome(note.getEndTime())) {
                note.silence(synth);
                active[index] = &emptyRecord;
            }
            break;
        default:
            break;
    }
}

bool NoteScheduler::hasCome(int time) const {
    return timesExactly() ? *passTime >= time : currentTime > time;
}

std::optional<double> NoteScheduler::wakeTime() const {
    return timesExactly() ? earliestListed() : std::optional<double>(nextDueTime + 1.0);
}

std::optional<double> NoteScheduler::earliestListed() const {
    std::optional<double> earliest;
    for (int index = 0; index < activeCount; ++index) {
        const ScheduledNote& note = *active[index];
        std::optional<double> due;
        switch (note.getState()) {
            case ScheduledNote::FunctionEvent:
            case ScheduledNote::Idle:
                due = note.getStartTime();
                break;
            case ScheduledNote::Sounding:
                due = note.getEndTime();
                break;
            default:
                break;
        }
        if (due && (!earliest || *due < *earliest)) {
            earliest = due;
        }
    }
    return earliest;
}
