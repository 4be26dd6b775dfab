#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "conductor/follow/RehearsalMemory.h"
#include "conductor/lead/BarCounter.h"
#include "conductor/lead/Lead.h"
#include "conductor/player/EventActions.h"
#include "conductor/player/Passage.h"
#include "conductor/player/PlaybackState.h"
#include "conductor/player/PlaybackTiming.h"
#include "conductor/player/ScoreList.h"
#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreReader.h"

class BeatFollower;
struct BatonReadings;
class MidiSender;

// Plays the open score on the synthesizer: in baton mode it waits at every Beat for a strike of
// stick 1 and takes the tempo from the time between strikes; in clock mode (switched by the
// score) and in no-baton mode (switched by the performer) it plays by the clock alone.
class ScorePlayer {
  public:
    // currentTime is the program's "now", refreshed once per main-loop pass; batonOut is the
    // output to the baton, which the player turns position reporting on and off with. It times
    // its events by whole milliseconds of currentTime until told otherwise.
    ScorePlayer(MidiSender& synthOut, MidiSender& batonOut, BatonReadings& readings,
                const int& currentTime);
    ~ScorePlayer();

    // From now on every event due runs in the pass that finds it due, timed to the fraction of
    // a millisecond by passTime, the pass's time to the microsecond (ExactTiming).
    void useExactTiming(const double& passTime);
    // Follow mode (on exact timing): in baton mode each strike sounds its beat, the notes
    // between strikes fall at the predicted beat lengths, and a beat whose strike is missing
    // sounds without it, after at least waitShare of a beat (BeatFollower).
    void useFollowMode(const double& passTime, double waitShare);
    // In follow mode, the shapes learnt from earlier takes of the pieces.
    void followRehearsal(RehearsalMemory memory);
    // What leads the loudness of every score from its start (a Dynamics); a score's
    // DynamicsSet events change it from where they stand.
    void setDynamics(int dynamics) { state.startDynamics = dynamics; }

    // The scores played in turn, score0.p to score4.p unless given; set before the first.
    void setScores(ScoreList list) { scores = std::move(list); }
    // Opens the next of the scores (after the last, the first) and starts it.
    void nextScore();
    // Opens name + ".p" in place of the open score, else name + ".mid" converted as scorec
    // converts it, without starting it.
    bool openScore(const std::string& name);
    bool isScoreOpen() const { return reader.isOpen(); }
    // Starts playback of the open score from its next unread event.
    void startScore();
    // One pass of playback: runs what is due now, then tells the lead what changed.
    void playbackStep();
    // What the measure line shows after the measure; drawn again at once when it changes.
    void showStatus(const std::string& status) {
        if (status != state.status) {
            actions.showStatus(status);
        }
    }
    // Tells the lead where the sticks stand: the baton's position reports call it.
    void tellSticks();
    // The time at which playbackStep next has something to do by the clock (milliseconds, to
    // the fraction); none while it waits for a strike or has nothing to play. A main loop
    // sleeps no longer than that.
    std::optional<double> wakeTime() const;
    // The same in whole milliseconds, as the time after which the step acts: exact for the
    // whole-millisecond timing.
    std::optional<int> nextDueTime() const;
    // Sustain off and all notes off on every channel.
    void silenceAll();

    void stopPlaying();
    // What follows the beat besides the synthesizer (a Link session, a clock, a transport, the
    // view): told of every start, beat and stop, and the rest of the performance, from now on;
    // none by default.
    void setLead(Lead* follower) { lead = follower; }
    // In no-baton and clock mode, the score plays at the beat length given (milliseconds),
    // once a beat has shown how many ticks a beat holds.
    void followBeatLength(double msPerBeat);
    // The new value of the mode.
    bool toggleNoBatonMode();
    void setStartMeasure(int measure) { state.startMeasure = measure; }
    // The bars to rehearse: every score starts at the first, stops (or, looping, starts again)
    // past the last, and z starts it again from the start measure.
    void setPassage(const Passage& bars) {
        passage = bars;
        passageSet = true;
    }
    // A preparatory beat: at every start, the first strike only shows the tempo, and the
    // second releases the first beat at the tempo the two gave.
    void usePreparatoryBeat() { prepare = true; }

    const PlaybackState& getState() const { return state; }

  private:
    // nextScore and startScore as the player itself calls them when a score ends: they leave
    // the count of scores started without an event as it is.
    void openNextScore();
    void beginScore();
    void readEvent();
    void endOfScore();
    void endOfPieces();
    bool openMidiFile(const std::string& fileName);
    // A file that did not open leaves nothing to read: playback waits, keeping the pending
    // event, until a score is open again.
    bool canPlay() const { return state.playing && hasPending && reader.isOpen(); }
    // Reads the next event; false when that ended the score or started another, so the caller
    // has nothing more to do for the old one.
    bool advance();
    bool executeAndAdvance(const ScoreEvent& event);
    // A beat passed by follow mode says in the recording whether it came " struck" or
    // " predicted".
    void markBeat(double msPerBeat, bool struck, bool followed = false);
    void markScoreStart();
    void tellPiece();
    void playDue();
    // After each pass: new strikes, and the state and loudness when they changed.
    void tellPass();
    void tellStrike(int stick, std::int32_t time, int velocity, bool counted);
    Lead::PlayerState playerState() const;
    void announceStart();
    // Where the pending event stands: the beats of the file before it, the measure printed.
    Lead::Position position() const;

    void fastForward();
    void skipToStartMeasure();
    // Whether z and the passage's loop read the open score again from its start, so that the
    // start measure is the score's own and plays with the settings the score has there: for
    // a piece converted from a MIDI file and for a passage. A score written by hand keeps the
    // player's classic start, from its next unread event.
    bool startsFromTheTop() const { return convertedPiece != nullptr || passageSet; }
    // Read from the start, a start measure of 0 or below plays from the first beat, a pickup
    // (bar 0, before the first Measure event) included; 1 starts at the first Measure event.
    static constexpr int kFromTheTop = 0;
    // The start measure an opening sets: the passage's first bar, a converted piece's top, or 1.
    int openingMeasure() const;
    // A piece converted from a MIDI file shows the count of its bars and beats as they pass.
    void showCount(double msPerBeat) const;
    // A Measure event past the passage: the passage starts again, or playback stops. True when
    // it goes on.
    bool endPassage();
    bool loopPassage();
    bool preparatoryStrike();
    void serveSlots();
    // Each step of a mode is true when it ran an event (or took a beat) and playback goes on,
    // so another event may be due in the same pass.
    bool modeStep();
    bool noBatonStep();
    bool clockStep();
    void applyHeightTempo();
    bool strike();
    bool catchUp();
    bool takeBeat(long long interval);
    bool batonStep();
    // Baton mode as follow mode plays it.
    bool followStep();
    bool followDueStep();
    bool followStrike();
    // Sounds everything up to the next Beat at once.
    bool soundToBeat();
    bool passFollowedBeat(double at, bool struck);
    // Whether, in baton mode, nothing runs until a strike comes.
    bool waitsForStrike() const;
    void scheduleNext();

    MidiSender& batonOut;
    BatonReadings& readings;
    const int& currentTime;
    PlaybackState state;
    std::unique_ptr<PlaybackTiming> timing;
    // In follow mode only; it anchors the timing, which is then exact.
    std::unique_ptr<BeatFollower> follower;
    const double* passTime = nullptr;
    ScoreList scores;
    // A MIDI file opened with s, which the reader reads in place.
    Piece selectedPiece;
    ScoreReader reader;
    EventActions actions;
    ScoreEvent pending;
    // False once the pending event has been used up with nothing read after it: the score
    // ended. Playback then waits for a new start.
    bool hasPending = false;
    int scoreSlot = -1;
    // Counts every start, so a loop can tell that the score it ran through has been replaced.
    int scoreStarts = 0;
    // Scores started since an event was last read, or the performer last chose or started one.
    // Once every score of the list has been started in a row without giving an event, the
    // player stops at the end of a score rather than cycle through empty files for ever.
    int startsWithoutEvent = 0;
    // Beats passed since the score started, for the recording's markers.
    int beatsPassed = 0;
    // A score opened with s, not yet marked in the recording.
    bool startUnmarked = false;
    Lead* lead = nullptr;
    Passage passage;
    bool passageSet = false;
    // The open score when it was converted from a MIDI file, else none.
    const Piece* convertedPiece = nullptr;
    bool prepare = false;
    // From a start until the strike that shows the tempo, and until the one after it.
    bool preparing = false;
    bool preparatoryStruck = false;
    // Beats passed since the passage started, or started again: one that holds none does not
    // loop.
    int passageBeats = 0;
    BarCounter bars;
    // What the lead was last told: the strikes' times, stick by stick, the state and loudness.
    std::int32_t strikeTold[2] = {0, 0};
    std::optional<Lead::PlayerState> stateTold;
    std::optional<std::pair<int, int>> loudnessTold;
    // Beat events read from the open file.
    int beatsRead = 0;
    // The score position of the last beat passed, and the ticks of the beat before it.
    int lastPassedBeatPosition = 0;
    int beatTicks = 0;
};
