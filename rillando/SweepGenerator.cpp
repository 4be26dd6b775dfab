#include "rillando/SweepGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "toolkit/MidiHistoryPort.h"

namespace {

constexpr int kChannel = 0;
constexpr int kNoteOn = 0x90;

}  // namespace

SweepGenerator::SweepGenerator(const int& currentTime)
    : currentTime(currentTime), scheduler(currentTime) {
    sweepTemplate.reset(kChannel);
    stepNote.reset(kChannel);
}

void SweepGenerator::useExactTiming(const double& time) {
    passTime = &time;
    scheduler.useExactTiming(time);
}

void SweepGenerator::pollInput(MidiHistoryPort& synthPort) {
    scheduler.tick(synthPort);
    while (synthPort.getNoteOnCount() > 0) {
        const TimedMessage message = synthPort.extractNoteOn();
        if (message.data2 == 0) {
            continue;
        }
        ScheduledNote* sweep = startSweep(message);
        if (passTime != nullptr) {
            sweepStep(*sweep, synthPort);
        }
    }
}

void SweepGenerator::handleKey(int character, MidiHistoryPort& synthPort) {
    if (character >= '0' && character <= '9') {
        octave = character - '0';
        return;
    }
    switch (character) {
        case '-':
            changeStep(-1);
            break;
        case '=':
            changeStep(+1);
            break;
        case '[':
            changeRate(-20);
            break;
        case ']':
            changeRate(+20);
            break;
        case '\\':
            reverseDirection();
            break;
        default:
            keyboardNote(character, synthPort);
            break;
    }
}

void SweepGenerator::changeStep(int change) {
    step = std::clamp(step + change, 1, 12);
    std::cout << "Step = " << step << std::endl;
}

void SweepGenerator::changeRate(int change) {
    rate = std::max(rate + change, 20);
    std::cout << "Rate = " << rate << std::endl;
}

void SweepGenerator::reverseDirection() {
    direction = -direction;
    std::cout << (direction == +1 ? "Up" : "Down") << std::endl;
}

ScheduledNote* SweepGenerator::startSweep(const TimedMessage& message) {
    sweepTemplate.setState(ScheduledNote::FunctionEvent);
    sweepTemplate.setHandler(&SweepGenerator::sweepStepHandler, this);
    sweepTemplate.setKey(message.data1);
    sweepTemplate.setVelocity(message.data2);
    // The end time of a sweep holds its period, so a later change of rate leaves it alone. Timed
    // exactly, the first note sounds now and the later ones count from the millisecond nearest
    // to it, so none is more than half a millisecond off the rate.
    const int start = passTime != nullptr ? static_cast<int>(std::lround(*passTime)) : currentTime;
    sweepTemplate.setTimes(start, rate);
    ScheduledNote* sweep = scheduler.add(sweepTemplate);
    std::cout << "UP:   StartKey = " << int{message.data1} << "\tVelocity = " << int{message.data2}
              << "\tRate = " << rate << std::endl;
    return sweep;
}

void SweepGenerator::sweepStepHandler(void* generator, ScheduledNote& sweep, MidiSender& synth) {
    static_cast<SweepGenerator*>(generator)->sweepStep(sweep, synth);
}

void SweepGenerator::sweepStep(ScheduledNote& sweep, MidiSender& synth) {
    const int period = sweep.getEndTime();
    stepNote.setSpan(currentTime, period);
    stepNote.retrigger(synth, sweep.getKey(), sweep.getVelocity(), sweep.getChannel());
    // Computed in full width: a key near 127 plus a step does not fit the record's key.
    const int nextKey = sweep.getKey() + step * direction;
    sweep.setKey(nextKey);
    // Due one period after this note was due, not after it was played: lateness does not add up.
    sweep.setStartTime(sweep.getStartTime() + period);
    // The scheduler only grows by appending slots, so the sweep record stays valid across it.
    scheduler.add(stepNote);
    if (nextKey > kHighestKey || nextKey < kLowestKey) {
        sweep.silence(synth);
    }
}

// Every key ends the keyboard's last note, even one that a sweep or an earlier key has ended
// already; before the first note there is nothing to end, and nothing is sent.
void SweepGenerator::keyboardNote(int character, MidiHistoryPort& synthPort) {
    if (lastKeyboardKey != kNoKey) {
        playKeyboardKey(lastKeyboardKey, 0, synthPort);
    }
    const int offset = noteKeyOffset(character);
    if (offset < 0) {
        return;
    }
    lastKeyboardKey = std::clamp(octave * 12 + offset, 0, 127);
    playKeyboardKey(lastKeyboardKey, std::rand() % 47 + 80, synthPort);
}

int SweepGenerator::noteKeyOffset(int character) {
    static const char kNoteKeys[] = "zsxdcvgbhnjm,";
    const char* found = character != 0 ? std::strchr(kNoteKeys, character) : nullptr;
    return found != nullptr ? static_cast<int>(found - kNoteKeys) : -1;
}

// Sounds the key at once and feeds it to the port's input queue, so that the next pass treats it
// as a key struck on the synthesizer.
void SweepGenerator::playKeyboardKey(int key, int velocity, MidiHistoryPort& synthPort) {
    synthPort.noteOn(kChannel, key, velocity);
    TimedMessage message{};
    message.status = kNoteOn;
    message.data1 = static_cast<std::uint8_t>(key);
    message.data2 = static_cast<std::uint8_t>(velocity);
    synthPort.insert(message);
}
