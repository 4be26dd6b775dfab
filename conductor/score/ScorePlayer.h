#pragma once

#include <optional>
#include <string>

#include "conductor/lead/Lead.h"
#include "conductor/score/EventActions.h"
#include "conductor/score/PlaybackState.h"
#include "conductor/score/ScoreEvent.h"
#include "conductor/score/ScoreReader.h"

struct BatonReadings;
class MidiSender;

// Plays the open score on the synthesizer: in baton mode it waits at every Beat for a strike of
// stick 1 and takes the tempo from the time between strikes; in clock mode (switched by the
// score) and in no-baton mode (switched by the performer) it plays by the clock alone.
class ScorePlayer {
  public:
    static constexpr int kScoreFiles = 5;

    // currentTime is the program's "now", refreshed once per main-loop pass; batonOut is the
    // output to the baton, which the player turns position reporting on and off with.
    ScorePlayer(MidiSender& synthOut, MidiSender& batonOut, BatonReadings& readings,
                const int& currentTime);

    // Opens the next of score0.p to score4.p and starts it.
    void nextScore();
    // Opens name + ".p" in place of the open score, without starting it.
    bool openScore(const std::string& name);
    bool isScoreOpen() const { return reader.isOpen(); }
    // Starts playback of the open score from its next unread event.
    void startScore();
    // One pass of playback: runs what is due now.
    void playbackStep();
    // The time after which playbackStep next has something to do by the clock; none while it
    // waits for a strike or has nothing to play. A main loop sleeps no longer than that.
    std::optional<int> nextDueTime() const;
    // Sustain off and all notes off on every channel.
    void silenceAll();

    void stopPlaying();
    // What follows the beat besides the synthesizer (a Link session, a clock, a transport):
    // told of every start, beat and stop from now on; none by default.
    void setLead(Lead* follower) { lead = follower; }
    // In no-baton and clock mode, the score plays at the beat length given (milliseconds),
    // once a beat has shown how many ticks a beat holds.
    void followBeatLength(double msPerBeat);
    // The new value of the mode.
    bool toggleNoBatonMode();
    void setStartMeasure(int measure) { state.startMeasure = measure; }

    const PlaybackState& getState() const { return state; }

  private:
    // nextScore and startScore as the player itself calls them when a score ends: they leave
    // the count of scores started without an event as it is.
    void openNextScore();
    void beginScore();
    void readEvent();
    void endOfScore();
    // A file that did not open leaves nothing to read: playback waits, keeping the pending
    // event, until a score is open again.
    bool canPlay() const { return state.playing && hasPending && reader.isOpen(); }
    // Reads the next event; false when that ended the score or started another, so the caller
    // has nothing more to do for the old one.
    bool advance();
    bool executeAndAdvance(const ScoreEvent& event);
    void markBeat(double msPerBeat, bool struck);
    void markScoreStart();
    void announceStart();
    // Where the pending event stands: the beats of the file before it, the measure printed.
    Lead::Position position() const;

    void fastForward();
    void serveSlots();
    void noBatonStep();
    void clockStep();
    void applyHeightTempo();
    void strike();
    bool catchUp();
    void takeBeat(long long interval);
    void batonStep();
    int clockDueTime() const;
    int noBatonDueTime() const;

    MidiSender& batonOut;
    BatonReadings& readings;
    const int& currentTime;
    PlaybackState state;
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
    // Once every numbered file has been started in a row without giving an event, the player
    // stops at the end of a score rather than cycle through empty files for ever.
    int startsWithoutEvent = 0;
    // Beats passed since the score started, for the recording's markers.
    int beatsPassed = 0;
    // A score opened with s, not yet marked in the recording.
    bool startUnmarked = false;
    Lead* lead = nullptr;
    // Beat events read from the open file.
    int beatsRead = 0;
    // The score position of the last beat passed, and the ticks of the beat before it.
    int lastPassedBeatPosition = 0;
    int beatTicks = 0;
};
