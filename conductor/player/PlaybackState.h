#pragma once

#include <string>

#include "conductor/score/ScoreEvent.h"

// The playback values that the playback engine and the event actions share. Times are
// milliseconds of the program's currentTime, except lastBeatTime, a baton input time stamp.
struct PlaybackState {
    // The value of the leader that plays the velocities as they are.
    static constexpr int kReferenceLoudness = 64;

    // The tempo as a score starts or resets it: one millisecond a tick, from the baton, with
    // the next beat taken only as the reference for the one after.
    void resetTempo() {
        firstBeat = true;
        tempo = 1.0f;
        baseTempo = 1.0f;
        heightTempo = false;
        clockMode = false;
    }

    bool playing = false;
    bool noBatonMode = false;
    bool clockMode = false;
    bool heightTempo = false;
    // Milliseconds per score tick.
    float tempo = 1.0f;
    // The tempo to which the height of stick 1 applies its factor.
    float baseTempo = 1.0f;
    // The next accepted beat only takes its reference and leaves the tempo alone.
    bool firstBeat = false;
    // The pending event runs once currentTime is greater than this (the whole-millisecond
    // timing; the exact timing keeps its own).
    int dueTime = 0;
    int lastBeatAccepted = 0;
    int lastBeatTime = 0;
    int lastBeatPosition = 0;
    bool beatScalePending = false;
    int beatScaleNumerator = 1;
    int beatScaleDenominator = 1;
    // The number that the next Measure event prints.
    int measure = 1;
    // What the measure line shows after the measure ("Link: 1 peer"); empty as it usually is.
    std::string status;
    // Notes are skipped until the measure startMeasure is reached.
    bool fastForward = false;
    int startMeasure = 1;
    // What leads the loudness (a Dynamics), as a score starts and from there on.
    int startDynamics = Written;
    int dynamics = Written;
    // The trigger value of the last strike that released a beat.
    int strikeLoudness = kReferenceLoudness;
    // A Hold event passed: follow mode waits at the next Beat for its strike.
    bool holdPending = false;
    int nextSlotTime = 0;
    int slotCursor = 0;
};
