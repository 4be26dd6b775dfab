/*
 * Turns command-line words into settings in two phases: the constructor registers a callback for
 * each option, and the callbacks store their values here while the line is parsed; conversion and
 * apply then only read what was stored. apply hands the settings to the player, while conversion
 * gives the caller the options for reading MIDI pieces. A callback that refuses its value prints
 * the reason and returns false.
 */
#include "conductor/player/PlayerOptions.h"

#include <iostream>
#include <string>

#include "conductor/follow/BeatFollower.h"
#include "conductor/follow/RehearsalMemory.h"
#include "conductor/player/ScorePlayer.h"
#include "conductor/score/ConversionChoice.h"
#include "conductor/score/DynamicsChoice.h"
#include "conductor/score/ScoreEvent.h"

// The callbacks capture this object, and some also the line, by address, so neither may be moved
// or destroyed before the line has been parsed.
PlayerOptions::PlayerOptions(CommandLine& line)
    : waitShare(BeatFollower::kDefaultWait), dynamics(Written) {
    line.flag("--follow",
              "each strike sounds its beat; the notes between fall at the predicted length",
              [this] { follow = true; });
    line.number("--follow-wait", "FRACTION",
                "least share of a beat to wait for a late strike (0-0.5; 0.25)",
                {0, BeatFollower::kLongestWait, false, "a fraction of a beat"},
                [this](double share) { waitShare = share; });
    line.dependsOn("--follow-wait", "--follow");
    line.value("--rehearsal", "TAKE",
               "in follow mode, learn the piece's beats from a take (repeatable)",
               [this](const std::string& value) {
                   takes.push_back(value);
                   return true;
               });
    line.dependsOn("--rehearsal", "--follow");
    line.value(
        "--dynamics", DynamicsChoice::kWords, "loudness led by the strikes, stick 2's y or dial 1",
        [this, &line](const std::string& value) {
            const std::optional<int> named = DynamicsChoice::named(value);
            if (named) {
                dynamics = *named;
                return true;
            }
            std::cerr << line.programName() << ": " << DynamicsChoice::refusal(value) << "\n";
            return false;
        });
    line.value("--bars", "FIRST-LAST", "rehearse these bars (17-32, 17- to the end, 17 alone)",
               [this, &line](const std::string& value) {
                   // The loop flag is saved because parse returns a fresh passage with loop false.
                   // So "--loop --bars 17-32" and "--bars 17-32 --loop" both give bars 17 to 32,
                   // looped.
                   const bool loop = passage && passage->loop;
                   passage = Passage::parse(value);
                   if (passage) {
                       passage->loop = loop;
                       return true;
                   }
                   std::cerr << line.programName()
                             << ": --bars takes bar numbers FIRST-LAST, FIRST- or one bar (17-32), "
                                "the last not before the first, not "
                             << value << "\n";
                   return false;
               });
    line.flag("--loop", "play the bars, or the whole piece, again and again", [this] {
        // Without --bars the default passage runs from bar 1 to the end; bars already read are
        // kept.
        passage = passage.value_or(Passage());
        passage->loop = true;
    });
    line.flag("--prepare", "the first strike only shows the tempo; the second starts the music",
              [this] { prepare = true; });
    addConversionOption(line, "--beat", "QUARTERS", "a MIDI piece's beat in quarter notes (1.5)",
                        ConversionChoice::setBeat);
    addConversionOption(line, "--beats-per-bar", "N|METER=N,...",
                        "a MIDI piece's beats a bar, in every meter or those named (6/8=6)",
                        ConversionChoice::setBeatsPerBar);
    addConversionOption(line, "--beats", "FILE",
                        "the beats of the MIDI piece from a list: seconds, db for a bar's first",
                        ConversionChoice::setBeatList);
}

void PlayerOptions::addConversionOption(CommandLine& line, const std::string& name,
                                        const std::string& value, const std::string& help,
                                        ConversionSetter set) {
    // The setter writes into converting and returns what is wrong with the value, or an empty text
    // when it took it.
    line.value(name, value, help, [this, &line, set](const std::string& given) {
        const std::string wrong = set(given, converting);
        if (!wrong.empty()) {
            std::cerr << line.programName() << ": " << wrong << "\n";
        }
        return wrong.empty();
    });
}

MidiToScore::Options PlayerOptions::conversion(bool exactTiming) const {
    MidiToScore::Options options = converting;
    // Follow mode runs on exact timing even when the caller passes false, so whole-millisecond
    // tempos are asked for only when neither applies.
    options.wholeMillisecondTempo = !exactTiming && !follow;
    return options;
}

void PlayerOptions::apply(ScorePlayer& player, const double& passTime,
                          const std::vector<std::string>& pieces) const {
    // Follow mode is set up first, since the player drops a rehearsal memory when it has no
    // follower. The player keeps the address of passTime, so that variable must outlive its use
    // there.
    if (follow) {
        player.useFollowMode(passTime, waitShare);
    }
    // A take that cannot teach is refused alone: the others, and the performance, go on.
    RehearsalMemory memory;
    for (const std::string& take : takes) {
        if (memory.learn(take, pieces)) {
            std::cout << memory.getMessage() << "\n";
        } else {
            std::cerr << "conductor: " << memory.getMessage() << " (not learnt)\n";
        }
    }
    // The test is on the takes named, not on those learnt, so the memory is handed over even when
    // each take was refused.
    if (!takes.empty()) {
        player.followRehearsal(std::move(memory));
    }
    player.setDynamics(dynamics);
    if (passage) {
        player.setPassage(*passage);
    }
    if (prepare) {
        player.usePreparatoryBeat();
    }
}
