#include "rillando/SweepGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "shell/BoxPrinter.h"
#include "toolkit/MidiHistoryPort.h"

namespace {

constexpr int kChannel = 0;
constexpr int kNoteOn = 0x90;

}  // namespace

SweepGenerator::SweepGenerator(MidiHistoryPort& synthPort, const int& currentTime)
    : synthPort(synthPort), currentTime(currentTime), scheduler(synthPort, currentTime) {
    sweepTemplate.reset(kChannel);
    stepNote.reset(kChannel);
}

void SweepGenerator::pollInput() {
    scheduler.tick();
    while (synthPort.getNoteOnCount() > 0) {
        const TimedMessage message = synthPort.extractNoteOn();
        if (message.data2 != 0) {
            startSweep(message);
        }
    }
}

void SweepGenerator::handleKey(int character) {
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
            keyboardNote(character);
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

void SweepGenerator::startSweep(const TimedMessage& message) {
    sweepTemplate.setState(ScheduledNote::FunctionEvent);
    sweepTemplate.setHandler(&SweepGenerator::sweepStepHandler, this);
    sweepTemplate.setKey(message.data1);
    sweepTemplate.setVelocity(message.data2);
    // The end time of a sweep holds its period, so a later change of rate leaves it alone.
    sweepTemplate.setTimes(currentTime, rate);
    scheduler.add(sweepTemplate);
    std::cout << "UP:   StartKey = " << int{message.data1} << "\tVelocity = " << int{message.data2}
              << "\tRate = " << rate << std::endl;
}

void SweepGenerator::sweepStepHandler(void* generator, ScheduledNote& sweep) {
    static_cast<SweepGenerator*>(generator)->sweepStep(sweep);
}

void SweepGenerator::sweepStep(ScheduledNote& sweep) {
    const int period = sweep.getEndTime();
    stepNote.setSpan(currentTime, period);
    stepNote.retrigger(synthPort, sweep.getKey(), sweep.getVelocity(), sweep.getChannel());
    // Computed in full width: a key near 127 plus a step does not fit the record's key.
    const int nextKey = sweep.getKey() + step * direction;
    sweep.setKey(nextKey);
    // Due one period after this note was due, not after it was played: lateness does not add up.
    sweep.setStartTime(sweep.getStartTime() + period);
    // The scheduler only grows by appending slots, so the sweep record stays valid across it.
    scheduler.add(stepNote);
    if (nextKey > kHighestKey || nextKey < kLowestKey) {
        sweep.silence(synthPort);
    }
}

void SweepGenerator::keyboardNote(int character) {
    playKeyboardKey(lastKeyboardKey, 0);
    const int offset = noteKeyOffset(character);
    if (offset < 0) {
        return;
    }
    lastKeyboardKey = std::clamp(octave * 12 + offset, 0, 127);
    playKeyboardKey(lastKeyboardKey, std::rand() % 47 + 80);
}

int SweepGenerator::noteKeyOffset(int character) {
    static const char kNoteKeys[] = "zsxdcvgbhnjm,";
    const char* found = character != 0 ? std::strchr(kNoteKeys, character) : nullptr;
    return found != nullptr ? static_cast<int>(found - kNoteKeys) : -1;
}

// Sounds the key at once and feeds it to the port's input queue, so that the next pass treats it
// as a key struck on the synthesizer.
void SweepGenerator::playKeyboardKey(int key, int velocity) {
    synthPort.noteOn(kChannel, key, velocity);
    TimedMessage message{};
    message.status = kNoteOn;
    message.data1 = static_cast<std::uint8_t>(key);
    message.data2 = static_cast<std::uint8_t>(velocity);
    synthPort.insert(message);
}

void SweepGenerator::printDescription() const {
    printBoxTop();
    printBoxLine("   Rillando -- by the Kovex developers -- 5 Feb 1998");
    printBoxLine("");
    printBoxLine("  Description: Creates a sweep of notes whenever a keyboard key is pressed.");
    printBoxLine("    Computer keyboard keys are assigned random attack velocities.");
    printBoxSeparator();
    printBoxLine("  User commands:");
    printBoxLine("     \"-\" = decrease step   \"=\" = increase step   \"\\\" = change direction");
    printBoxLine("     \"[\" = increase rate   \"]\" = decrease rate ");
    printBoxLine("      \"0\"-\"9\" = octave number of computer keyboard notes");
    printBoxLine("      Notes:           s   d      g    h   j   ");
    printBoxLine("                     z   x   c   v   b   n   m  ");
    printBoxBottom();
}
