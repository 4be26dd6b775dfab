#include "conductor/player/ScorePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "conductor/baton/BatonLink.h"
#include "conductor/follow/BeatFollower.h"
#include "conductor/player/ExactTiming.h"
#include "conductor/player/WholeMillisecondTiming.h"
#include "conductor/score/Piece.h"
#include "conductor/score/ScoreOutline.h"
#include "toolkit/platform/FilePaths.h"

namespace {

// Strikes closer than this to the last accepted one are bounces of the same beat.
constexpr int kStrikeFilter = 100;
constexpr int kSlotPeriod = 2;
// A stick height of this value plays at the base tempo.
constexpr float kHeightForBaseTempo = 64.0f;

// The note a beat of so many quarters is, as a musician names it.
const char* unitName(double quarters) {
    static const struct {
        double quarters;
        const char* name;
    } kUnits[] = {{0.25, "sixteenth"},     {0.5, "eighth"}, {0.75, "dotted eighth"}, {1, "quarter"},
                  {1.5, "dotted quarter"}, {2, "half"},     {3, "dotted half"},      {4, "whole"}};
    for (const auto& unit : kUnits) {
        if (std::fabs(quarters - unit.quarters) < 0.05) {
            return unit.name;
        }
    }
    return "beat";
}

}  // namespace

ScorePlayer::ScorePlayer(MidiSender& synthOut, MidiSender& batonOut, BatonReadings& readings,
                         const int& currentTime)
    : batonOut(batonOut),
      readings(readings),
      currentTime(currentTime),
      timing(std::make_unique<WholeMillisecondTiming>(state, currentTime)),
      actions(synthOut, readings, state) {}

ScorePlayer::~ScorePlayer() = default;

void ScorePlayer::useExactTiming(const double& passTime) {
    timing = std::make_unique<ExactTiming>(passTime);
}

void ScorePlayer::useFollowMode(const double& time, double waitShare) {
    auto exact = std::make_unique<ExactTiming>(time);
    follower = std::make_unique<BeatFollower>(
        [&timing = *exact](double due) { timing.anchor(due); }, time, waitShare);
    timing = std::move(exact);
    passTime = &time;
}

void ScorePlayer::followRehearsal(RehearsalMemory memory) {
    if (follower) {
        follower->useRehearsal(std::move(memory));
    }
}

void ScorePlayer::silenceAll() {
    actions.silenceAll();
}

void ScorePlayer::nextScore() {
    startsWithoutEvent = 0;
    openNextScore();
}

void ScorePlayer::openNextScore() {
    actions.sustainOffAll();
    scoreSlot = scoreSlot >= scores.size() - 1 ? 0 : scoreSlot + 1;
    const bool opened = scores.open(scoreSlot, reader);
    beatsRead = 0;
    convertedPiece = scores.converted(scoreSlot);
    std::cout << scores.heading(scoreSlot) << "\n" << std::flush;
    state.startMeasure = openingMeasure();
    if (!opened) {
        std::cout << "MUSIC SCORE FILE NOT FOUND\n" << std::flush;
        return;
    }
    beginScore();
    BatonLink::sendBareReporting(batonOut, true);
}

bool ScorePlayer::openScore(const std::string& name) {
    startsWithoutEvent = 0;
    // Playback goes on in the score opened, after the event it waits at: a recording shows
    // the score start where its first event is read.
    convertedPiece = nullptr;
    startUnmarked = reader.open(name + ".p") || openMidiFile(name + ".mid");
    // The beat playback waits at is the opened score's first, from which the leads start anew.
    beatsRead = hasPending && pending.type == Beat ? 1 : 0;
    if (startUnmarked && canPlay()) {
        announceStart();
    }
    return startUnmarked;
}

// A MIDI file that is there but cannot become a score says why before it counts as not found;
// one that can says, as a piece named at the start does, what its conversion chose.
bool ScorePlayer::openMidiFile(const std::string& fileName) {
    const std::string path = platform::hostPath(fileName);
    if (!std::filesystem::exists(path)) {
        return false;
    }
    if (!selectedPiece.read(path, scores.laterConversion())) {
        std::cout << selectedPiece.getError() << "\n" << std::flush;
        return false;
    }
    std::cout << "  " << selectedPiece.getConversion() << "\n" << std::flush;
    reader.openBytes(selectedPiece.getScore(), selectedPiece.getName());
    convertedPiece = &selectedPiece;
    state.startMeasure = openingMeasure();
    return true;
}

void ScorePlayer::startScore() {
    startsWithoutEvent = 0;
    beginScore();
}

void ScorePlayer::beginScore() {
    if (startsFromTheTop()) {
        reader.rewind();
        beatsRead = 0;
    }
    actions.silenceAll();
    actions.resetHeldNotes();
    actions.controllerSlots().resetLastValues();
    state.resetTempo();
    readings.trigger1Pending = 0;
    readings.trigger2Pending = 0;
    state.measure = 1;
    state.fastForward = startsFromTheTop() || state.startMeasure != 1;
    state.nextSlotTime = currentTime;
    state.lastBeatTime = currentTime;
    timing->startScore();
    if (follower) {
        follower->startScore(reader.getFileName());
    }
    state.dynamics = state.startDynamics;
    state.strikeLoudness = PlaybackState::kReferenceLoudness;
    state.holdPending = false;
    preparing = prepare;
    preparatoryStruck = false;
    passageBeats = 0;
    state.playing = true;
    ++scoreStarts;
    ++startsWithoutEvent;
    markScoreStart();
    const int starts = scoreStarts;
    readEvent();
    if (!state.fastForward && starts == scoreStarts && canPlay()) {
        announceStart();
    }
}

Lead::Position ScorePlayer::position() const {
    const bool atBeat = hasPending && pending.type == Beat;
    return {beatsRead - (atBeat ? 1 : 0), state.measure - 1};
}

void ScorePlayer::announceStart() {
    lastPassedBeatPosition = reader.getScorePosition();
    beatTicks = 0;
    bars.start(position());
    if (lead != nullptr) {
        lead->started(position());
    }
}

void ScorePlayer::stopPlaying() {
    state.playing = false;
    if (lead != nullptr) {
        lead->stopped();
    }
}

void ScorePlayer::followBeatLength(double msPerBeat) {
    if ((state.noBatonMode || state.clockMode) && beatTicks > 0 && msPerBeat > 0) {
        state.tempo = static_cast<float>(msPerBeat / beatTicks);
    }
}

// A recording shows each score start, its beats counted from 1.
void ScorePlayer::markScoreStart() {
    startUnmarked = false;
    beatsPassed = 0;
    actions.mark(reader.getFileName());
    tellPiece();
}

// The score is read through once more, by a reader of its own, for what a picture of it needs.
void ScorePlayer::tellPiece() {
    ScoreReader whole;
    if (lead == nullptr || !whole.openSameAs(reader)) {
        return;
    }
    ScoreOutline outline;
    outline.read(whole);
    lead->pieceStarted(reader.getFileName(), outline);
}

bool ScorePlayer::toggleNoBatonMode() {
    state.noBatonMode = !state.noBatonMode;
    return state.noBatonMode;
}

void ScorePlayer::readEvent() {
    if (!state.playing) {
        return;
    }
    if (startUnmarked) {
        markScoreStart();
    }
    hasPending = reader.readEvent(pending);
    if (hasPending) {
        startsWithoutEvent = 0;
        beatsRead += pending.type == Beat ? 1 : 0;
    } else if (reader.isOpen()) {
        endOfScore();
    }
}

void ScorePlayer::endOfScore() {
    if (passage.loop && loopPassage()) {
        return;
    }
    std::cout << "END OF SCORE\n" << std::flush;
    stopPlaying();
    if (scores.endsAfter(scoreSlot)) {
        endOfPieces();
    } else if (startsWithoutEvent < scores.size()) {
        openNextScore();
    }
}

// The pieces named at start-up play once through: nothing is left open for z to play, and the
// next-score switch starts the first again.
void ScorePlayer::endOfPieces() {
    reader.close();
    scoreSlot = -1;
    std::cout << "END OF THE PIECES (the next-score switch starts the first again)\n" << std::flush;
}

bool ScorePlayer::executeAndAdvance(const ScoreEvent& event) {
    if (event.type == Measure && passage.endsBefore(state.measure)) {
        return endPassage();
    }
    if (event.type == Beat) {
        markBeat(state.tempo * beatTicks, false);
    }
    actions.executeEvent(event);
    return advance();
}

// Where a recording shows each beat fall, whether a strike or the clock released it; the leads
// hear of it at the same moment.
void ScorePlayer::markBeat(double msPerBeat, bool struck, bool followed) {
    const char* how = !followed ? "" : struck ? " struck" : " predicted";
    // A Hold holds the beat after it alone, in every mode.
    state.holdPending = false;
    actions.mark("beat " + std::to_string(++beatsPassed) + how);
    ++passageBeats;
    beatTicks = reader.getScorePosition() - lastPassedBeatPosition;
    lastPassedBeatPosition = reader.getScorePosition();
    bars.beat(position());
    showCount(msPerBeat);
    if (lead != nullptr) {
        lead->beat(
            {position(), msPerBeat, struck, followed && !struck, bars.bar(), bars.beatInBar() + 1});
    }
}

// On the measure line: "measure= 20 beat 2 of 4 (quarter = 96) ", the tempo once one is led.
void ScorePlayer::showCount(double msPerBeat) const {
    if (convertedPiece == nullptr) {
        return;
    }
    const Piece::BeatPlace* place = convertedPiece->beatPlace(beatsRead - 1);
    if (place == nullptr) {
        return;
    }
    std::cout << "measure= " << state.measure - 1 << " beat " << place->inBar << " of "
              << place->ofBar << " (" << unitName(place->quarters);
    if (msPerBeat > 0) {
        std::cout << " = " << std::lround(60000.0 / msPerBeat);
    }
    std::cout << ") \r" << std::flush;
}

bool ScorePlayer::advance() {
    int starts = scoreStarts;
    readEvent();
    return starts == scoreStarts && canPlay();
}

void ScorePlayer::playbackStep() {
    playDue();
    if (lead != nullptr) {
        tellPass();
    }
}

void ScorePlayer::tellPass() {
    tellStrike(1, readings.trigger1Time, readings.trigger1Value, false);
    tellStrike(2, readings.trigger2Time, readings.trigger2Value, false);
    const Lead::PlayerState now = playerState();
    if (stateTold != now) {
        stateTold = now;
        lead->playerState(now);
    }
    const std::pair<int, int> led{state.dynamics, actions.loudness()};
    if (loudnessTold != led) {
        loudnessTold = led;
        lead->loudness({led.first, led.second});
    }
}

// A strike is new when its time is: the pending flag may stay up while nothing takes it. One
// that counts is told before the beat it releases; the others after the pass.
void ScorePlayer::tellStrike(int stick, std::int32_t time, int velocity, bool counted) {
    std::int32_t& told = strikeTold[stick - 1];
    if (lead != nullptr && time != told) {
        told = time;
        lead->strike({stick, velocity, counted});
    }
}

Lead::PlayerState ScorePlayer::playerState() const {
    if (!canPlay()) {
        return Lead::PlayerState::Stopped;
    }
    if (state.noBatonMode || state.clockMode) {
        return Lead::PlayerState::ByClock;
    }
    if (!waitsForStrike()) {
        return Lead::PlayerState::Playing;
    }
    return state.holdPending ? Lead::PlayerState::Holding : Lead::PlayerState::WaitingForStrike;
}

void ScorePlayer::tellSticks() {
    if (lead == nullptr) {
        return;
    }
    Lead::Sticks sticks;
    for (int stick = 1; stick <= 2; ++stick) {
        sticks.x[stick - 1] = readings.position(stick, BatonReadings::X);
        sticks.y[stick - 1] = readings.position(stick, BatonReadings::Y);
        sticks.z[stick - 1] = readings.position(stick, BatonReadings::Z);
        sticks.down[stick - 1] = readings.isDown(stick);
    }
    lead->sticks(sticks);
}

void ScorePlayer::playDue() {
    if (!canPlay()) {
        return;
    }
    fastForward();
    if (!canPlay()) {
        return;
    }
    serveSlots();
    while (modeStep() && timing->runsEveryDueEvent()) {
    }
}

// The mode is chosen again for every event, since an event may switch it.
bool ScorePlayer::modeStep() {
    if (state.noBatonMode) {
        return noBatonStep();
    }
    if (state.clockMode) {
        return clockStep();
    }
    if (follower) {
        return followStep();
    }
    if (readings.trigger1Pending == 0) {
        return batonStep();
    }
    // Exact timing plays what fell due before the strike as written; only what is still to
    // come when the strike releases the next beat is caught up.
    if (timing->runsEveryDueEvent() && batonStep()) {
        return true;
    }
    return strike();
}

// Runs the stretch before startMeasure in one pass: its settings take effect, its notes are
// not heard.
void ScorePlayer::fastForward() {
    if (!state.fastForward) {
        return;
    }
    skipToStartMeasure();
    if (canPlay()) {
        announceStart();
    }
}

int ScorePlayer::openingMeasure() const {
    if (passageSet) {
        return passage.first;
    }
    return convertedPiece != nullptr ? kFromTheTop : 1;
}

void ScorePlayer::skipToStartMeasure() {
    while (state.fastForward && canPlay()) {
        // From the top, the settings before the first beat take effect and the music starts
        // there, a pickup's first beat included.
        if (startsFromTheTop() && state.startMeasure <= kFromTheTop && pending.type == Beat) {
            state.fastForward = false;
            break;
        }
        switch (pending.type) {
            case ChordOn:
            case ChordOff:
            case SingleNoteOn:
            case SingleNoteOff:
                break;
            default:
                actions.executeEvent(pending);
        }
        readEvent();
    }
}

bool ScorePlayer::endPassage() {
    if (passage.loop && loopPassage()) {
        return canPlay();
    }
    actions.endSoundingNotes();
    std::cout << "END OF THE PASSAGE (z plays it again)\n" << std::flush;
    stopPlaying();
    return false;
}

// The passage starts again at the tempo led, its first beat struck as the next beat of the
// music: the start measure's settings take effect as the score has them there, its notes left
// before it are ended. False, and nothing done, when the passage held no beat to play.
bool ScorePlayer::loopPassage() {
    if (passageBeats == 0) {
        return false;
    }
    passageBeats = 0;
    const int at = reader.getScorePosition();
    const PlaybackState led = state;
    actions.endSoundingNotes();
    reader.rewind();
    beatsRead = 0;
    state.measure = 1;
    state.fastForward = true;
    readEvent();
    skipToStartMeasure();
    if (!canPlay()) {
        return false;
    }
    reader.continueAt(at);
    state.tempo = led.tempo;
    state.baseTempo = led.baseTempo;
    state.firstBeat = led.firstBeat;
    announceStart();
    return true;
}

void ScorePlayer::serveSlots() {
    if (currentTime <= state.nextSlotTime) {
        return;
    }
    state.nextSlotTime = currentTime + kSlotPeriod;
    ControllerSlots& slots = actions.controllerSlots();
    if (slots.isOn(state.slotCursor)) {
        slots.updateSlot(state.slotCursor);
    }
    state.slotCursor = (state.slotCursor + 1) % ControllerSlots::kSlots;
}

bool ScorePlayer::noBatonStep() {
    if (!timing->isDue() || !executeAndAdvance(pending)) {
        return false;
    }
    scheduleNext();
    return true;
}

bool ScorePlayer::clockStep() {
    if (!timing->isDue() || !executeAndAdvance(pending)) {
        return false;
    }
    applyHeightTempo();
    scheduleNext();
    return true;
}

// The higher stick 1 is held over the antenna, the faster the score plays.
void ScorePlayer::applyHeightTempo() {
    if (!state.heightTempo || readings.z1 <= readings.set1) {
        return;
    }
    if (readings.y1 == 0) {
        readings.y1 = 1;
    }
    state.tempo = state.baseTempo * kHeightForBaseTempo / static_cast<float>(readings.y1);
}

bool ScorePlayer::strike() {
    readings.trigger1Pending = 0;
    if (static_cast<long long>(currentTime) - state.lastBeatAccepted < kStrikeFilter) {
        return false;
    }
    if (preparatoryStrike()) {
        return false;
    }
    long long interval = static_cast<long long>(readings.trigger1Time) - state.lastBeatTime;
    state.lastBeatAccepted = currentTime;
    state.strikeLoudness = readings.trigger1Value;
    tellStrike(1, readings.trigger1Time, readings.trigger1Value, true);
    return catchUp() && takeBeat(interval);
}

// Plays everything up to the next Beat at once. A chord that comes too late is not sounded; its
// track's held notes are released instead, so nothing of the previous chord hangs on.
bool ScorePlayer::catchUp() {
    int starts = scoreStarts;
    while (canPlay() && starts == scoreStarts && pending.type != Beat) {
        ScoreEvent event = pending;
        if (event.type == ChordOn) {
            event.type = ChordOff;
        }
        executeAndAdvance(event);
    }
    return canPlay() && starts == scoreStarts;
}

// The first strike of a start is the conductor's upbeat: it sounds nothing and only shows the
// tempo, which the second takes from the two, as the length of the first beat. True when the
// strike was the upbeat.
bool ScorePlayer::preparatoryStrike() {
    if (!preparing) {
        return false;
    }
    if (!preparatoryStruck) {
        preparatoryStruck = true;
        state.lastBeatAccepted = currentTime;
        state.lastBeatTime = readings.trigger1Time;
        actions.mark("upbeat");
        return true;
    }
    preparing = false;
    const long long interval = static_cast<long long>(readings.trigger1Time) - state.lastBeatTime;
    const std::optional<int> ticks =
        pending.type == Beat ? reader.ticksToNextBeat() : std::optional<int>();
    if (ticks && *ticks > 0 && interval > 0) {
        state.tempo = timing->beatTempo(interval, *ticks);
        state.baseTempo = state.tempo;
        // The upbeat stands a beat before the first, so the first beat's strike takes its tempo
        // from the two as any strike does; follow mode starts its prediction from that tempo.
        state.lastBeatPosition = reader.getScorePosition() - *ticks;
        state.firstBeat = follower != nullptr;
    }
    return false;
}

bool ScorePlayer::takeBeat(long long interval) {
    long long ticks = static_cast<long long>(reader.getScorePosition()) - state.lastBeatPosition;
    state.lastBeatPosition = reader.getScorePosition();
    state.lastBeatTime = readings.trigger1Time;
    if (state.beatScalePending) {
        ticks = ticks * state.beatScaleDenominator / state.beatScaleNumerator;
        state.beatScalePending = false;
    }
    const double led = state.firstBeat ? 0.0 : static_cast<double>(interval);
    if (state.firstBeat) {
        state.firstBeat = false;
    } else if (ticks != 0) {
        state.tempo = timing->beatTempo(interval, ticks);
        state.baseTempo = state.tempo;
    }
    markBeat(led, true);
    if (!advance()) {
        return false;
    }
    timing->startBeat();
    scheduleNext();
    return true;
}

bool ScorePlayer::batonStep() {
    if (pending.type == Beat || !timing->isDue() || !executeAndAdvance(pending)) {
        return false;
    }
    scheduleNext();
    return true;
}

// What fell due before a strike plays as timed; then the strike.
bool ScorePlayer::followStep() {
    if (followDueStep()) {
        return true;
    }
    return readings.trigger1Pending != 0 && followStrike();
}

bool ScorePlayer::followDueStep() {
    if (waitsForStrike() || !timing->isDue()) {
        return false;
    }
    if (pending.type == Beat) {
        return passFollowedBeat(timing->wakeTime(), false);
    }
    if (!executeAndAdvance(pending)) {
        return false;
    }
    scheduleNext();
    return true;
}

// The strike leads: it sounds its beat at once, what is left of the beat before sounding with
// it, or it is the late strike of a beat that sounded without it and retimes the rest.
bool ScorePlayer::followStrike() {
    readings.trigger1Pending = 0;
    if (static_cast<long long>(currentTime) - state.lastBeatAccepted < kStrikeFilter) {
        return false;
    }
    if (preparatoryStrike()) {
        return false;
    }
    const long long position = reader.getScorePosition();
    const BeatFollower::Place place{position, position - pending.delta, pending.type == Beat};
    const BeatFollower::Strike taken = follower->strike(place);
    state.lastBeatAccepted = currentTime;
    state.strikeLoudness = readings.trigger1Value;
    tellStrike(1, readings.trigger1Time, readings.trigger1Value, true);
    if (taken == BeatFollower::Strike::Retimed) {
        state.tempo = static_cast<float>(follower->msPerTick());
        return true;
    }
    return soundToBeat() && passFollowedBeat(*passTime, true);
}

bool ScorePlayer::soundToBeat() {
    const int starts = scoreStarts;
    while (canPlay() && starts == scoreStarts && pending.type != Beat) {
        executeAndAdvance(pending);
    }
    return canPlay() && starts == scoreStarts;
}

bool ScorePlayer::passFollowedBeat(double at, bool struck) {
    state.tempo = static_cast<float>(follower->passBeat(
        reader.getScorePosition(), at, struck, state.holdPending, state.firstBeat, state.tempo));
    state.firstBeat = state.firstBeat && !struck;
    state.baseTempo = state.tempo;
    state.lastBeatPosition = reader.getScorePosition();
    markBeat(state.tempo * beatTicks, struck, true);
    if (!advance()) {
        return false;
    }
    scheduleNext();
    return true;
}

bool ScorePlayer::waitsForStrike() const {
    if (!follower) {
        return pending.type == Beat;
    }
    return pending.type == Beat && follower->beatWaits(state.holdPending, state.firstBeat);
}

void ScorePlayer::scheduleNext() {
    timing->scheduleNext(pending.delta, state.tempo, state.noBatonMode);
    if (follower && pending.type == Beat && !state.noBatonMode && !state.clockMode) {
        follower->scheduleBeat(reader.getScorePosition());
    }
}

std::optional<double> ScorePlayer::wakeTime() const {
    if (!canPlay()) {
        return std::nullopt;
    }
    const bool byClock = state.noBatonMode || state.clockMode;
    // A start or a strike that the next step takes makes that step due at once.
    if (state.fastForward || (!byClock && readings.trigger1Pending != 0)) {
        return currentTime;
    }
    std::optional<double> wake;
    if (byClock || !waitsForStrike()) {
        wake = timing->wakeTime();
    }
    if (actions.controllerSlots().anyOn()) {
        const double slotTime = state.nextSlotTime + 1.0;
        wake = std::min(wake.value_or(slotTime), slotTime);
    }
    return wake;
}

std::optional<int> ScorePlayer::nextDueTime() const {
    const std::optional<double> wake = wakeTime();
    return wake ? std::optional<int>(static_cast<int>(std::ceil(*wake)) - 1) : std::nullopt;
}
