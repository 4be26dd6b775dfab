/*
 * Turns one event record into MIDI output: a note is started and ended according to its state,
 * while a function event hands control to its handler.
 */
#include "rillando/ScheduledNote.h"

#include "toolkit/MidiSender.h"

ScheduledNote ScheduledNote::makeFree() {
    ScheduledNote note;
    note.state = Free;
    return note;
}

void ScheduledNote::reset(int channelNumber) {
    *this = ScheduledNote();
    setChannel(channelNumber);
}

void ScheduledNote::setHandler(Handler function, void* target) {
    handler = function;
    handlerTarget = target;
}

void ScheduledNote::setTimes(int start, int end) {
    startTime = start;
    endTime = end;
}

void ScheduledNote::silence(MidiSender& synth) {
    if (state == Sounding) {
        // In MIDI, a note-on with velocity 0 ends the note.
        synth.noteOn(channel, key, 0);
    }
    state = Free;
}

void ScheduledNote::fire(MidiSender& synth) {
    if (state == FunctionEvent) {
        if (handler != nullptr) {
            handler(handlerTarget, *this, synth);
        }
        // The state is left alone here, so the record remains a function event unless its handler
        // changes it.
        return;
    }
    if (holdsNote()) {
        endSounding(synth);
        sound(synth);
    }
}

void ScheduledNote::retrigger(MidiSender& synth, int newKey, int newVelocity, int newChannel) {
    if (!holdsNote()) {
        fire(synth);
        return;
    }
    // Must come before the setters: the ending message needs the old key and channel.
    endSounding(synth);
    setKey(newKey);
    if (newVelocity != -1) {
        setVelocity(newVelocity);
    }
    if (newChannel != -1) {
        setChannel(newChannel);
    }
    sound(synth);
}

void ScheduledNote::endSounding(MidiSender& synth) {
    if (state == Sounding) {
        silence(synth);
    }
}

void ScheduledNote::sound(MidiSender& synth) {
    // The state stays as it was: Idle remains Idle, and a note just ended remains Free.
    if (key == -1) {
        return;
    }
    state = Sounding;
    synth.noteOn(channel, key, velocity);
}
