#pragma once

#include <array>

// Event types of the score file. Any other type is read like an event and does nothing.
enum ScoreEventType : int {
    ChordOn = 1,
    Beat = 2,
    ChordOff = 4,
    ProgramSet = 5,
    Rest = 6,
    ChannelSet = 7,
    TempoSet = 8,
    SustainOff = 9,
    SustainOn = 10,
    HeightTempoToggle = 11,
    VelocitySourceSet = 13,
    BeatScale = 15,
    Reset = 19,
    ClockToggle = 20,
    ControllerSet = 21,
    SingleNoteOn = 22,
    SingleNoteOff = 23,
    PitchBendSet = 27,
    Measure = 36,
    // Follow mode waits at the next Beat for the strike, however long it takes.
    Hold = 37,
    // d0: what leads the loudness of the notes from here on (PlaybackState::Dynamics).
    DynamicsSet = 38,
};

// Whether an event of the type acts on the track its first data byte names.
inline bool namesTrack(int type) {
    switch (type) {
        case ChordOn:
        case ChordOff:
        case ProgramSet:
        case ChannelSet:
        case SustainOff:
        case SustainOn:
        case VelocitySourceSet:
        case SingleNoteOn:
        case SingleNoteOff:
        case PitchBendSet:
            return true;
        default:
            return false;
    }
}

// What a DynamicsSet makes scale the notes' velocities: nothing (the velocities as the events
// make them), the trigger value of the strike that released the beat, stick 2's height (y2), or
// dial 1.
enum Dynamics : int { Written = 0, FromStrike = 1, FromHeight = 2, FromDial = 3 };

// The pending event: read from the score and not yet executed.
struct ScoreEvent {
    static constexpr int kMaxData = 29;

    int type = 0;
    // Ticks since the previous event, the rests before this one included.
    int delta = 0;
    // The length byte minus 1.
    int count = 0;
    int dataCount = 0;
    std::array<int, kMaxData> data{};

    // Data byte i, or 0 past the bytes the event carries: a chord whose last key lacks its
    // velocity byte plays it with a velocity byte of 0.
    int d(int i) const { return i >= 0 && i < dataCount && i < kMaxData ? data[i] : 0; }
};
