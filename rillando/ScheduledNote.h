#pragma once

#include <cstdint>

class MidiSender;

// One timed event: a note to sound or end, or a function to call when its time comes. A plain
// value, copied whole into the scheduler; the MIDI it sends goes to the port it is given.
class ScheduledNote {
  public:
    // Called with the target given to setHandler, the scheduler's stored copy of the event and
    // the port the event fired on.
    using Handler = void (*)(void* target, ScheduledNote& event, MidiSender& synth);

    static constexpr std::int8_t Free = 0;
    static constexpr std::int8_t Sounding = 1;
    static constexpr std::int8_t Idle = -1;
    static constexpr std::int8_t FunctionEvent = -2;

    // A record as reset(0) leaves it, and one that also marks its slot free.
    ScheduledNote() = default;
    static ScheduledNote makeFree();

    void reset(int channel);

    void setKey(int value) { key = static_cast<std::int8_t>(value); }
    void setState(int value) { state = static_cast<std::int8_t>(value); }
    void setChannel(int value) { channel = static_cast<std::uint8_t>(value); }
    void setVelocity(int value) { velocity = static_cast<std::uint8_t>(value); }
    void setHandler(Handler function, void* target);
    void setStartTime(int value) { startTime = value; }
    void setEndTime(int value) { endTime = value; }
    void setTimes(int start, int end);
    void setSpan(int start, int duration) { setTimes(start, start + duration); }

    int getKey() const { return key; }
    int getState() const { return state; }
    int getChannel() const { return channel; }
    int getVelocity() const { return velocity; }
    int getStartTime() const { return startTime; }
    int getEndTime() const { return endTime; }

    // Ends the note if it is sounding; the record is free afterwards whatever it was.
    void silence(MidiSender& synth);
    // Calls a function event's handler, or (re)sounds a note record.
    void fire(MidiSender& synth);
    // Sounds a new key at once, ending the note still sounding first. A velocity or channel of -1
    // keeps the record's own; a key of -1 sounds nothing.
    void retrigger(MidiSender& synth, int newKey, int newVelocity, int newChannel);

  private:
    void endSounding(MidiSender& synth);
    void sound(MidiSender& synth);
    bool holdsNote() const { return state == Idle || state == Free || state == Sounding; }

    std::int8_t key = 0;
    std::int8_t state = Idle;
    std::uint8_t channel = 0;
    std::uint8_t velocity = 127;
    Handler handler = nullptr;
    void* handlerTarget = nullptr;
    std::int32_t startTime = -1;
    std::int32_t endTime = -1;
};
